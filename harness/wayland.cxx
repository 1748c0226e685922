// The Wayland side of the harness: a private headless sway, pixels read
// with grim, keys typed with wtype, the pointer and a keyboard held by the
// harness's own virtual input client, windows found and closed through
// sway's IPC.
#include "wayland.h"
#include "x11.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#ifndef KELVARO_VIRTUAL_INPUT
#error "KELVARO_VIRTUAL_INPUT must name the harness's input program"
#endif

namespace {

// The headless output: room for the window at twice its size, and more. At
// output scales 1.25, 1.5 and 1.75 its layout is a whole number of logical
// pixels wide and high, so that grim reads the pixels as they are.
const int OUTPUT_W = 2520, OUTPUT_H = 1680;
const char* const OUTPUT = "HEADLESS-1";

// Windows float at the layout's top-left corner, without borders, and the
// pointer's image is hidden at once so that it never shows in a shot.
const char* const CONFIG =
    "output HEADLESS-1 resolution 2520x1680 scale 1\n"
    "default_border none\n"
    "default_floating_border none\n"
    "for_window [app_id=\".*\"] move position 0 0\n"
    "seat * hide_cursor 1\n"
    "swaybg_command -\n"
    "xwayland disable\n";

using Json = nlohmann::json;

// The view of process pid in sway's tree, or null.
const Json* view_of(const Json& node, pid_t pid) {
  auto p = node.find("pid");
  if (p != node.end() && p->is_number() && p->get<pid_t>() == pid) return &node;
  for (const char* children : {"nodes", "floating_nodes"}) {
    auto c = node.find(children);
    if (c != node.end() && c->is_array())
      for (const Json& child : *c)
        if (const Json* v = view_of(child, pid)) return v;
  }
  return nullptr;
}

// A number or a text of a view, or 0 and "" where it has none.
double number(const Json& v, const char* rect, const char* key) {
  auto r = v.find(rect);
  if (r == v.end() || !r->is_object()) return 0;
  auto n = r->find(key);
  return n != r->end() && n->is_number() ? n->get<double>() : 0;
}
std::string text(const Json& v, const char* key) {
  auto t = v.find(key);
  return t != v.end() && t->is_string() ? t->get<std::string>() : "";
}

// Starts a program with stdout on a pipe of ours, and stdin on one too
// where to is given; stderr goes nowhere. Returns the pipes' other ends.
pid_t spawn(const std::vector<std::string>& argv, int* to, int* from) {
  int in[2] = {-1, -1}, out[2];
  if ((to && pipe(in) != 0) || pipe(out) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork_ending_with_test(SIGKILL);
  if (pid == 0) {
    if (to) dup2(in[0], 0), close(in[0]), close(in[1]);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back((char*)a.c_str());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (to) close(in[0]), *to = in[1];
  close(out[1]);
  *from = out[0];
  return pid;
}

// Runs a program to its end; its stdout, or "" when it failed.
std::string run(const std::vector<std::string>& argv, bool* ok = nullptr) {
  int from;
  pid_t pid = spawn(argv, nullptr, &from);
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(from, buf, sizeof buf)) > 0) text.append(buf, n);
  close(from);
  int status = 0;
  waitpid(pid, &status, 0);
  bool good = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (ok) *ok = good;
  return good ? text : "";
}

void stop(pid_t* pid) {
  if (*pid > 0) {
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
  }
  *pid = -1;
}

class Sway : public Display_Server {
public:
  Sway();
  ~Sway() override;
  const char* system() const override { return "Wayland"; }
  void enter() const override;
  double take_scale(std::vector<std::string>* env) override;
  bool scales_to(double) const override { return true; }
  void kill_server() override;
  bool set_resources(const std::string& text) override { return text.empty(); }
  int maps() override { return -1; }
  bool sees_every_frame() const override { return false; }
  const char* lost_message() const override {
    return "Fatal error while communicating with the Wayland server";
  }
  Window top_level(pid_t pid) override;
  Shot shot(Window w, int x, int y, int width, int height) override;
  void size(Window w, int* width, int* height) override;
  std::string title(Window w) override { return text(view(w), "name"); }
  std::string app_id(Window w, std::string* res_class = nullptr) override;
  std::unique_ptr<Frame_Watch> watch(Window w) override;
  void move(Window w, int x, int y, double scale) override;
  void button(bool down) override;
  void key(Window w, const char* keysym_name, const char* modifier = nullptr) override;
  void close_request(Window w) override;
  bool resize(Window w, int width, int height) override;

private:
  std::string runtime_dir, socket, ipc;
  pid_t sway = -1, input = -1;
  int input_to = -1, input_from = -1;
  double output_scale = 1;
  int output_w = OUTPUT_W, output_h = OUTPUT_H;  // its mode, in pixels
  // The pid whose view a Window names: sway's view ids are not stable
  // across calls of ours, so a Window is the program's pid.
  Json tree();
  Json view(Window w);
  std::string swaymsg(const std::vector<std::string>& args, bool* ok = nullptr);
  void input_says(const std::string& command);
  void set_mode(int width, int height);
  // A command line run as a client of this compositor.
  std::vector<std::string> client(std::vector<std::string> argv) const;
  // The window's top-left corner in the layout, in logical pixels.
  bool corner(Window w, int* x, int* y);
  // A shot of the window whose corner is at (wx, wy) of the layout.
  Shot shot_at(int wx, int wy, int x, int y, int width, int height);
  friend class Polling_Watch;
};

Sway::Sway() {
  runtime_dir = temporary_folder("kelvaro-wayland");
  std::string config = runtime_dir + "/sway.conf";
  FILE* f = fopen(config.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + config);
  fputs(CONFIG, f);
  fclose(f);

  sway = start_tree([&] {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SWAYSOCK");
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    execlp("sway", "sway", "-c", config.c_str(), (char*)nullptr);
  }, runtime_dir);
  // Up once it answers on its IPC socket, with its Wayland socket made.
  bool up = poll_until(20, [&] {
    DIR* d = opendir(runtime_dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
        socket = name;
      if (name.rfind("sway-ipc.", 0) == 0) ipc = runtime_dir + "/" + name;
    }
    closedir(d);
    bool ok = false;
    if (!socket.empty() && !ipc.empty()) swaymsg({"-t", "get_outputs"}, &ok);
    return ok || waitpid(sway, nullptr, WNOHANG) == sway;
  });
  bool ok = false;
  if (up) swaymsg({"-t", "get_outputs"}, &ok);
  if (!ok) throw std::runtime_error("sway did not start");

  // The seat has a pointer and a keyboard before any client connects, as a
  // desktop's has.
  input = spawn(client({KELVARO_VIRTUAL_INPUT}), &input_to, &input_from);
  input_says("");
  poll_until(10, [&] {
    return swaymsg({"-t", "get_seats"}).find("\"capabilities\": 3") !=
           std::string::npos;
  });
}

Sway::~Sway() {
  kill_server();
  run({"rm", "-rf", runtime_dir});
}

void Sway::kill_server() {
  stop(&input);
  stop_tree(&sway);
  if (input_to >= 0) close(input_to), close(input_from);
  input_to = input_from = -1;
}

std::vector<std::string> Sway::client(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), {"env", "-u", "DISPLAY", "WAYLAND_DISPLAY=" + socket,
                             "XDG_RUNTIME_DIR=" + runtime_dir});
  return argv;
}

void Sway::enter() const {
  setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  // No X server: the program must reach the compositor natively.
  unsetenv("DISPLAY");
}

std::string Sway::swaymsg(const std::vector<std::string>& args, bool* ok) {
  std::vector<std::string> argv = {"swaymsg", "-s", ipc};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, ok);
}

// The scale asked for through SCALE_VARIABLE, taken out of env: on Wayland
// it is the output's, not the toolkit's.
double take_output_scale(std::vector<std::string>* env) {
  double scale = 1;
  for (auto e = env->begin(); e != env->end();)
    if (e->rfind(SCALE_VARIABLE, 0) == 0) {
      scale = std::stod(e->substr(strlen(SCALE_VARIABLE)));
      e = env->erase(e);
    } else
      ++e;
  return scale;
}

double Sway::take_scale(std::vector<std::string>* env) {
  double scale = take_output_scale(env);
  // A program starts on the output as it was before any resize.
  if (output_w != OUTPUT_W || output_h != OUTPUT_H) set_mode(OUTPUT_W, OUTPUT_H);
  if (scale != output_scale) {
    char value[32];
    snprintf(value, sizeof value, "%g", scale);
    swaymsg({"output", OUTPUT, "scale", value});
    output_scale = scale;
  }
  return scale;
}

// sway passes a window's title on as the program gave it, which may be any
// bytes; the tests compare only ASCII names, so every other byte is read as
// a '?', and the tree always parses.
Json Sway::tree() {
  std::string answer = swaymsg({"-t", "get_tree"});
  for (char& c : answer)
    if ((unsigned char)c >= 0x80) c = '?';
  return Json::parse(answer, nullptr, false);
}

Json Sway::view(Window w) {
  Json t = tree();
  const Json* v = t.is_discarded() ? nullptr : view_of(t, (pid_t)w);
  return v ? *v : Json::object();
}

// A Window here is the program's pid: its view is looked up each time.
Window Sway::top_level(pid_t pid) {
  return number(view(pid), "window_rect", "width") > 0 ? (Window)pid : 0;
}

bool Sway::corner(Window w, int* x, int* y) {
  Json v = view(w);
  if (v.empty()) return false;
  *x = (int)(number(v, "rect", "x") + number(v, "window_rect", "x"));
  *y = (int)(number(v, "rect", "y") + number(v, "window_rect", "y"));
  return true;
}

void Sway::size(Window w, int* width, int* height) {
  Json v = view(w);
  *width = to_screen((int)number(v, "window_rect", "width"), output_scale);
  *height = to_screen((int)number(v, "window_rect", "height"), output_scale);
}

std::string Sway::app_id(Window w, std::string* res_class) {
  std::string id = text(view(w), "app_id");
  if (res_class) *res_class = id;
  return id;
}

// grim reads a box of the layout in logical pixels, at the output's scale:
// the box around the rectangle asked for is read and cut down to it. The
// box's edges lie on whole pixels at quarter scales (1.25, 1.5, 1.75): its
// logical coordinates are multiples of 4, as the window's corner is.
Shot Sway::shot(Window w, int x, int y, int width, int height) {
  int wx, wy;
  if (!w || !corner(w, &wx, &wy)) return Shot(x, y, width, height);
  return shot_at(wx, wy, x, y, width, height);
}

Shot Sway::shot_at(int wx, int wy, int x, int y, int width, int height) {
  Shot s(x, y, width, height);
  double k = output_scale;
  auto down = [](double v) { return (int)std::floor(v / 4) * 4; };
  int lx = down(x / k), ly = down(y / k);
  int lw = -down(-(x + width) / k) - lx, lh = -down(-(y + height) / k) - ly;
  char box[64];
  snprintf(box, sizeof box, "%d,%d %dx%d", wx + lx, wy + ly, lw, lh);
  std::string ppm = run(client({"grim", "-t", "ppm", "-g", box, "-"}));
  int pw = 0, ph = 0, max = 0, used = 0;
  if (sscanf(ppm.c_str(), "P6 %d %d %d%n", &pw, &ph, &max, &used) != 3 ||
      pw != (int)std::lround(lw * k) || ph != (int)std::lround(lh * k) ||
      ppm.size() < (size_t)used + 1 + (size_t)pw * ph * 3)
    return s;
  const unsigned char* px = (const unsigned char*)ppm.data() + used + 1;
  int dx = x - (int)std::lround(lx * k), dy = y - (int)std::lround(ly * k);
  for (int j = 0; j < height; j++)
    for (int i = 0; i < width; i++) {
      const unsigned char* p = px + ((size_t)(j + dy) * pw + (i + dx)) * 3;
      s.px[(size_t)j * width + i] = (Rgb)p[0] << 16 | p[1] << 8 | p[2];
    }
  s.read = true;
  return s;
}

// No outside client hears of a Wayland window's frames, so the watcher reads
// the window again as soon as each read is done, a few milliseconds apart.
// The window stays where it is meanwhile.
class Polling_Watch : public Frame_Watch {
public:
  Polling_Watch(Sway& server, Window w) : server(server) {
    found = server.corner(w, &wx, &wy);
  }
  Shot shot(int x, int y, int w, int h) override {
    if (!found) return Shot();
    return server.shot_at(wx, wy, x, y, w, h);
  }
  bool next_frame(std::chrono::steady_clock::time_point deadline) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::chrono::steady_clock::now() < deadline;
  }

private:
  Sway& server;
  bool found;
  int wx = 0, wy = 0;
};

std::unique_ptr<Frame_Watch> Sway::watch(Window w) {
  return std::unique_ptr<Frame_Watch>(new Polling_Watch(*this, w));
}

// A command to the harness's input client, answered once the compositor has
// handled it; "" waits for its first answer, once it is connected.
void tell(int to, int from, const std::string& command) {
  if (to < 0) return;
  if (!command.empty()) {
    std::string line = command + "\n";
    // An input client that has gone (its compositor gone with it) fails the
    // row that needed it, not the whole test program: the write fails
    // instead of raising SIGPIPE, which is taken back if it was.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &old);
    ssize_t written = write(to, line.data(), line.size());
    const struct timespec now = {0, 0};
    if (written < 0 && errno == EPIPE) sigtimedwait(&pipe_signal, nullptr, &now);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (written != (ssize_t)line.size()) {
      fprintf(stderr, "harness: the input client is gone; \"%s\" not sent\n", command.c_str());
      return;
    }
  }
  std::string answer;
  char c;
  struct pollfd p = {from, POLLIN, 0};
  while (answer != "ok\n" && poll(&p, 1, 5000) == 1 && read(from, &c, 1) == 1)
    answer += c;
}

void Sway::input_says(const std::string& command) { tell(input_to, input_from, command); }

void Sway::move(Window w, int x, int y, double) {
  int wx = 0, wy = 0;
  corner(w, &wx, &wy);
  int layout_w = (int)(output_w / output_scale), layout_h = (int)(output_h / output_scale);
  input_says("move " + std::to_string(wx + x) + " " + std::to_string(wy + y) +
               " " + std::to_string(layout_w) + " " + std::to_string(layout_h));
}

void Sway::button(bool down) { input_says(down ? "press" : "release"); }

void Sway::key(Window, const char* keysym_name, const char* modifier) {
  std::vector<std::string> argv = client({"wtype"});
  // wtype names the modifiers it holds in its own words.
  std::string held;
  if (modifier) {
    std::string m = modifier;
    held = m.rfind("Control", 0) == 0 ? "ctrl" : m.rfind("Shift", 0) == 0 ? "shift"
         : m.rfind("Alt", 0) == 0 ? "alt" : "logo";
    argv.insert(argv.end(), {"-M", held});
  }
  argv.insert(argv.end(), {"-k", keysym_name});
  if (modifier) argv.insert(argv.end(), {"-m", held});
  run(argv);
  // When wtype's keyboard goes, the seat is left with none that has a
  // keymap, and FLTK 1.4.3 crashes in the next window that gets the focus.
  input_says("keyboard");
}

void Sway::close_request(Window w) {
  swaymsg({"[pid=" + std::to_string(w) + "]", "kill"});
}

void Sway::set_mode(int width, int height) {
  swaymsg({"output", OUTPUT, "resolution", std::to_string(width) + "x" + std::to_string(height)});
  output_w = width, output_h = height;
}

// Fullscreen on an output of that size: xdg-shell has a fullscreen window
// take the output's size to cover it.
bool Sway::resize(Window w, int width, int height) {
  set_mode(width, height);
  swaymsg({"[pid=" + std::to_string(w) + "]", "fullscreen", "enable"});
  return true;
}

// Where the scene shows, at rest, in a shot of a whole output that shows
// nothing else pure blue: its top-left corner, in the output's pixels, found
// from the water's top-left corner, which lies on whole pixels at every
// scale the tests draw at (the machine's edges may lie half a pixel either
// side of their place at a fractional one).
bool scene_corner(const Shot& whole, double scale, int* x, int* y) {
  int mx, my;
  if (!whole.read || !machine_corner(whole, &mx, &my, scale)) return false;
  size_t first = std::find(whole.px.begin(), whole.px.end(), BLUE) - whole.px.begin();
  if (first == whole.px.size()) return false;
  *x = whole.x0 + (int)(first % whole.w) - to_screen(WATER_LEFT, scale);
  *y = whole.y0 + (int)(first / whole.w) - to_screen(WATER_TOP, scale);
  return true;
}

// The keys the tests type where the input takes no names: their evdev
// codes, and their X keysyms.
struct Key {
  const char* name;
  int code, keysym;
};
const Key KEYS[] = {{"Escape", 1, 0xff1b}, {"Shift_L", 42, 0xffe1}};

const Key& key_code(const char* name) {
  for (const Key& k : KEYS)
    if (strcmp(k.name, name) == 0) return k;
  throw std::runtime_error(std::string("no key ") + name + " here");
}

#if defined(KELVARO_KWIN) || defined(KELVARO_MUTTER)
void write_file(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + path);
  fputs(text.c_str(), f);
  fclose(f);
}

// dbus-run-session's option for a private session bus whose socket is in
// folder. The session bus's usual configuration puts it in /tmp, where a
// bus killed with its compositor leaves it behind: one more for each start
// of a compositor, hundreds in a run of the suite.
std::string session_bus_in(const std::string& folder) {
  write_file(folder + "/session-bus.conf",
             "<busconfig><type>session</type><listen>unix:dir=" + folder +
                 "</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
  return "--config-file=" + folder + "/session-bus.conf";
}
#endif

#ifdef KELVARO_KWIN
// kwin's output, in device pixels, at every scale: room for the window and
// its title bar at scale 2, and a whole number of logical pixels at scales
// 1.25, 1.5 and 1.75.
const int KWIN_W = 1260, KWIN_H = 1260;

// kwin places every window at the output's top-left corner, and its output
// scale is set in its output configuration.
const char* const KWIN_RULES =
    "[General]\ncount=1\nrules=1\n\n[1]\nDescription=corner\nposition=0,0\n"
    "positionrule=2\nwmclass=.*\nwmclassmatch=3\n";
const char* const KWIN_OUTPUTS =
    "[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"X11-0\", \"mode\": "
    "{\"width\": %d, \"height\": %d, \"refreshRate\": 60000}, \"scale\": %g}]},"
    " {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": "
    "[{\"enabled\": true, \"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0},"
    " \"priority\": 0}]}]}]\n";


// kwin on a private session bus, drawing its output into a window of an
// Xvfb of its own, from which pixels are read. Its fake input drives the
// pointer, the keyboard and a touchscreen. A window's place is found from
// the machine at rest, as kwin draws a title bar above it.
class Kwin : public Display_Server {
public:
  Kwin() { start(1); }
  ~Kwin() override {
    kill_server();
    run({"rm", "-rf", dir});
  }
  const char* system() const override { return "Wayland"; }
  void enter() const override {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-kelvaro", 1);
    unsetenv("DISPLAY");
  }
  double take_scale(std::vector<std::string>* env) override {
    double scale = take_output_scale(env);
    if (scale != output_scale) start(scale);
    // The next program starts once the last one's window is gone, so that
    // it is never taken for the new one's.
    int x, y;
    poll_until(RESPONSE_SECONDS, [&] {
      Shot s = whole_output();
      return s.read && !machine_corner(s, &x, &y);
    });
    return scale;
  }
  bool scales_to(double) const override { return true; }
  void kill_server() override {
    stop(&input);
    // The session bus and kwin, and all they started, gone for good.
    stop_tree(&session);
    if (input_to >= 0) close(input_to), close(input_from);
    input_to = input_from = -1;
  }
  bool set_resources(const std::string& text) override { return text.empty(); }
  int maps() override { return -1; }
  bool sees_every_frame() const override { return false; }
  const char* lost_message() const override {
    return "Fatal error while communicating with the Wayland server";
  }
  Window top_level(pid_t pid) override {
    if (kill(pid, 0) != 0) return 0;
    if (pid != placed && !scene_corner(whole_output(), output_scale, &ox, &oy)) return 0;
    placed = pid;
    return pid;
  }
  Shot shot(Window, int x, int y, int width, int height) override {
    return in_window(screen.shot(output, ox + x, oy + y, width, height));
  }
  void size(Window, int* width, int* height) override { *width = *height = 0; }
  std::string title(Window) override { return ""; }
  std::string app_id(Window, std::string* = nullptr) override { return ""; }
  std::unique_ptr<Frame_Watch> watch(Window) override;
  void move(Window, int x, int y, double) override {
    says("move " + logical(ox, x) + " " + logical(oy, y) + " 0 0");
  }
  void button(bool down) override { says(down ? "press" : "release"); }
  void key(Window, const char* keysym_name, const char*) override {
    says("key " + std::to_string(key_code(keysym_name).code));
  }
  void close_request(Window) override {
    throw std::runtime_error("no close request under kwin");
  }
  bool touches() const override { return true; }
  void touch(Window, Touch t, int finger, int x, int y, double) override {
    std::string f = std::to_string(finger), at = " " + logical(ox, x) + " " + logical(oy, y);
    says(t == TOUCH_DOWN ? "down " + f + at : t == TOUCH_MOTION ? "motion " + f + at
         : t == TOUCH_UP ? "up " + f : std::string("cancel"));
  }

private:
  Xvfb screen;
  ::Window output = 0;   // kwin's output in the Xvfb
  std::string dir;       // its runtime and configuration folders
  pid_t session = -1, input = -1;
  int input_to = -1, input_from = -1;
  double output_scale = 0;
  pid_t placed = 0;      // the program whose window was found, at (ox, oy)
  int ox = 0, oy = 0;
  void start(double scale);
  Shot whole_output() { return screen.shot(output, 0, 0, KWIN_W, KWIN_H); }
  // A shot of the output, read at the window's place, in window pixels.
  Shot in_window(Shot s) const {
    s.x0 -= ox, s.y0 -= oy;
    return s;
  }
  // The logical coordinate of the middle of window unit v in the window at
  // screen pixel o; at a fractional scale kwin may place the window between
  // logical pixels.
  std::string logical(int o, int v) const {
    char text[32];
    snprintf(text, sizeof text, "%.3f", o / output_scale + v + 0.5);
    return text;
  }
  void says(const std::string& command) { tell(input_to, input_from, command); }
  friend class Kwin_Watch;
};

// Frames are watched through the Xvfb's damage on kwin's output.
class Kwin_Watch : public Frame_Watch {
public:
  explicit Kwin_Watch(Kwin& k) : kwin(k), damage(k.screen.watch(k.output)) {}
  Shot shot(int x, int y, int w, int h) override {
    return kwin.in_window(damage->shot(kwin.ox + x, kwin.oy + y, w, h));
  }
  bool next_frame(std::chrono::steady_clock::time_point deadline) override {
    return damage->next_frame(deadline);
  }

private:
  Kwin& kwin;
  std::unique_ptr<Frame_Watch> damage;
};

std::unique_ptr<Frame_Watch> Kwin::watch(Window) {
  return std::unique_ptr<Frame_Watch>(new Kwin_Watch(*this));
}

// kwin anew at a scale, with the harness's input client connected before
// any program starts: kwin gives the seat touch only while one is.
void Kwin::start(double scale) {
  kill_server();
  if (dir.empty()) {
    dir = temporary_folder("kelvaro-kwin");
    mkdir((dir + "/config").c_str(), 0700);
  }
  char outputs[1024];
  snprintf(outputs, sizeof outputs, KWIN_OUTPUTS, KWIN_W, KWIN_H, scale);
  write_file(dir + "/config/kwinoutputconfig.json", outputs);
  write_file(dir + "/config/kwinrulesrc", KWIN_RULES);
  // No animation keeps a closed window on screen.
  write_file(dir + "/config/kdeglobals", "[KDE]\nAnimationDurationFactor=0\n");
  output_scale = scale;
  placed = 0;
  std::string socket = dir + "/wayland-kelvaro";
  unlink(socket.c_str());
  std::string bus_config = session_bus_in(dir);
  session = start_tree([&] {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    screen.enter();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
      setenv(v, (dir + "/config").c_str(), 1);
    setenv("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1", 1);
    execlp("dbus-run-session", "dbus-run-session", bus_config.c_str(), "--", "kwin_wayland",
           "--x11-display", screen.name().c_str(), "--socket", "wayland-kelvaro", "--width",
           std::to_string(KWIN_W).c_str(), "--height", std::to_string(KWIN_H).c_str(),
           "--no-lockscreen", "--no-global-shortcuts", (char*)nullptr);
  }, dir);
  if (!poll_until(30, [&] { return access(socket.c_str(), F_OK) == 0; }) ||
      !poll_until(30, [&] { return (output = screen.top_level(0)) != 0; }))
    throw std::runtime_error("kwin did not start");
  std::vector<std::string> argv = {"env", "-u", "DISPLAY", "WAYLAND_DISPLAY=wayland-kelvaro",
                                   "XDG_RUNTIME_DIR=" + dir, KELVARO_VIRTUAL_INPUT};
  input = spawn(argv, &input_to, &input_from);
  says("");
}
#endif

#ifdef KELVARO_MUTTER
// mutter's monitor, in logical pixels, and where the pointer waits between
// programs: far from where mutter centres a window.
const int MUTTER_W = 1024, MUTTER_H = 768;
const int PARKED_X = MUTTER_W - 1, PARKED_Y = MUTTER_H - 1;

// The title bar that a libdecor plugin draws above the window, relative to
// the window's top-left and top-right corners: a point of its background
// and the colour it has there while the window is active, and its close
// button. As measured with Debian 13's plugins. Without a plugin the window
// has no title bar.
struct Decoration {
  const char* name;       // KELVARO_TEST_DISPLAY's word for it, after "gnome-"
  const char* plugin;     // the plugin's file, in libdecor's folder
  int title_x, title_y;   // from the top-left corner
  Rgb active;
  int close_x, close_y;   // from the top-right corner
};
const Decoration DECORATIONS[] = {
    {"gtk", "libdecor-gtk.so", 88, -28, 0xdfdcd9, -19, -19},
    {"cairo", "libdecor-cairo.so", 88, -12, 0x080706, -16, -12},
    {"none", nullptr, 0, 0, 0, 0, 0},
};

// PipeWire and its session manager on the session bus, whose address is
// left in the runtime folder, and mutter; then the harness's client, which
// reads and answers on the script's stdin and stdout. The session manager
// gives up at once where PipeWire does not listen yet, and without it the
// screen cast is never linked to the client: it starts once PipeWire's
// socket is there (the harness's deadline for the whole start applies).
const char* const MUTTER_SESSION =
    "echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$XDG_RUNTIME_DIR/bus\"\n"
    "pipewire </dev/null >/dev/null &\n"
    "until [ -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.01; done\n"
    "wireplumber </dev/null >/dev/null &\n"
    "mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 "
    "--wayland-display wayland-kelvaro </dev/null >/dev/null &\n"
    "exec \"$0\"\n";

// A headless mutter, GNOME's compositor, on a session bus of its own with
// PipeWire. Input goes through its remote desktop and pixels come from its
// screen cast of the monitor, both held by the harness's client
// (mutter_session.c). The program's window gets the title bar of the
// libdecor plugin given; a window is found, as under kwin, from the scene
// at rest.
class Mutter : public Display_Server {
public:
  explicit Mutter(const Decoration& d);
  ~Mutter() override {
    kill_server();
    run({"rm", "-rf", dir});
  }
  const char* system() const override { return "Wayland"; }
  void enter() const override {
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-kelvaro", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    setenv("LIBDECOR_PLUGIN_DIR", (dir + "/plugin").c_str(), 1);
    // A GNOME session has an accessibility bus, which GTK's plugin asks for
    // and warns on stderr without; this session has none.
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("DISPLAY");
  }
  double take_scale(std::vector<std::string>* env) override {
    double scale = take_output_scale(env);
    // The next program starts once the last one's window is gone, with the
    // pointer away from where its window shows: nothing enters the window
    // but what a test sends.
    says("move " + std::to_string(PARKED_X) + " " + std::to_string(PARKED_Y));
    int x, y;
    poll_until(RESPONSE_SECONDS, [&] {
      Shot s = whole_output();
      return s.read && !machine_corner(s, &x, &y);
    });
    return scale;
  }
  bool scales_to(double s) const override { return s == 1; }
  void kill_server() override {
    stop_tree(&session);
    if (input_to >= 0) close(input_to), close(input_from);
    input_to = input_from = -1;
  }
  bool set_resources(const std::string& text) override { return text.empty(); }
  int maps() override { return -1; }
  bool sees_every_frame() const override { return false; }
  const char* lost_message() const override {
    return "Fatal error while communicating with the Wayland server";
  }
  Window top_level(pid_t pid) override {
    if (kill(pid, 0) != 0) return 0;
    if (pid != placed && !scene_corner(whole_output(), 1, &ox, &oy)) return 0;
    placed = pid;
    return pid;
  }
  Shot shot(Window, int x, int y, int width, int height) override {
    Shot s = monitor(ox + x, oy + y, width, height);
    s.x0 -= ox, s.y0 -= oy;
    return s;
  }
  void size(Window, int* width, int* height) override { *width = *height = 0; }
  std::string title(Window) override { return ""; }
  std::string app_id(Window, std::string* = nullptr) override { return ""; }
  std::unique_ptr<Frame_Watch> watch(Window w) override;
  void move(Window, int x, int y, double) override { says("move " + at(x, y)); }
  void button(bool down) override { says(down ? "press" : "release"); }
  void key(Window, const char* keysym_name, const char*) override {
    says("key " + std::to_string(key_code(keysym_name).keysym));
  }
  // The title bar's close button, clicked.
  void close_request(Window) override {
    says("move " + at(WINDOW_W + decoration.close_x, decoration.close_y));
    says("press");
    says("release");
  }
  bool touches() const override { return true; }
  bool cancels_touch() const override { return false; }
  void touch(Window, Touch t, int finger, int x, int y, double) override {
    if (t == TOUCH_CANCEL) throw std::runtime_error("mutter's remote desktop cancels no touch");
    std::string f = std::to_string(finger);
    says(t == TOUCH_DOWN ? "down " + f + " " + at(x, y)
         : t == TOUCH_MOTION ? "motion " + f + " " + at(x, y) : "up " + f);
  }
  bool draws_title_bar() const override { return decoration.plugin; }
  bool title_bar_active(Window) override {
    Shot s = monitor(ox + decoration.title_x, oy + decoration.title_y, 1, 1);
    return s.read && s.px[0] == decoration.active;
  }

private:
  const Decoration& decoration;
  std::string dir, bus;
  pid_t session = -1;
  int input_to = -1, input_from = -1;
  pid_t placed = 0;      // the program whose window was found, at (ox, oy)
  int ox = 0, oy = 0;
  std::string at(int x, int y) const {
    return std::to_string(ox + x) + " " + std::to_string(oy + y);
  }
  void says(const std::string& command) { tell(input_to, input_from, command); }
  Shot monitor(int x, int y, int width, int height);
  Shot whole_output() { return monitor(0, 0, MUTTER_W, MUTTER_H); }
};

Mutter::Mutter(const Decoration& d) : decoration(d) {
  dir = temporary_folder("kelvaro-mutter");
  // libdecor loads the plugins of the folder it is told: this one only. The
  // toolkit's own copy of libdecor cannot load the system's plugins, made
  // for the system's libdecor: it is told an empty folder, and draws the
  // title bar with the plugin built into it, GTK's where the toolkit was
  // built with GTK.
  mkdir((dir + "/plugin").c_str(), 0700);
  std::string plugin = d.plugin ? std::string(KELVARO_LIBDECOR_PLUGINS) + "/" + d.plugin : "";
  if (d.plugin && !KELVARO_LIBDECOR_BUNDLED &&
      symlink(plugin.c_str(), (dir + "/plugin/" + d.plugin).c_str()) != 0)
    throw std::runtime_error("cannot link " + plugin);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  std::string bus_config = session_bus_in(dir);
  session = start_tree([&] {
    dup2(in[0], 0), dup2(out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
      unsetenv(v);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
      setenv(v, dir.c_str(), 1);
    execlp("dbus-run-session", "dbus-run-session", bus_config.c_str(), "--", "sh", "-c",
           MUTTER_SESSION, KELVARO_MUTTER_SESSION, (char*)nullptr);
  }, dir);
  close(in[0]), close(out[1]);
  input_to = in[1], input_from = out[0];
  // The client answers once the monitor's stream has brought a frame.
  std::string answer;
  poll_until(60, [&] {
    char c;
    struct pollfd p = {input_from, POLLIN, 0};
    while (answer != "ok\n" && poll(&p, 1, 10) == 1 && read(input_from, &c, 1) == 1)
      answer += c;
    return answer == "ok\n" || waitpid(session, nullptr, WNOHANG) == session;
  });
  std::ifstream address(dir + "/bus");
  if (answer != "ok\n" || !std::getline(address, bus)) {
    kill_server();
    throw std::runtime_error("mutter did not start");
  }
  // mutter adds its virtual pointer, keyboard and touchscreen to the seat at
  // their first use: each is used once on the empty desktop, before any
  // program could miss it.
  says("move " + std::to_string(PARKED_X) + " " + std::to_string(PARKED_Y));
  says("key " + std::to_string(key_code("Shift_L").keysym));
  says("down 0 " + std::to_string(PARKED_X) + " " + std::to_string(PARKED_Y));
  says("up 0");
}

// The client's answer to a shot: a line "W H", then the pixels, then "ok".
Shot Mutter::monitor(int x, int y, int width, int height) {
  Shot s(x, y, width, height);
  if (input_to < 0) return s;
  std::string command = "shot " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(width) + " " + std::to_string(height) + "\n";
  if (write(input_to, command.data(), command.size()) != (ssize_t)command.size()) return s;
  std::string answer;
  size_t size = (size_t)width * height * 3, header = 0;
  char buf[65536];
  struct pollfd p = {input_from, POLLIN, 0};
  ssize_t n;
  while ((header == 0 || answer.size() < header + size + 3) && poll(&p, 1, 5000) == 1 &&
         (n = read(input_from, buf, sizeof buf)) > 0) {
    answer.append(buf, n);
    if (header == 0 && answer.find('\n') != std::string::npos) header = answer.find('\n') + 1;
  }
  if (header == 0 || answer.size() < header + size) return s;
  const unsigned char* px = (const unsigned char*)answer.data() + header;
  for (size_t i = 0; i < (size_t)width * height; i++)
    s.px[i] = (Rgb)px[3 * i] << 16 | px[3 * i + 1] << 8 | px[3 * i + 2];
  s.read = true;
  return s;
}

// The stream's newest frame is read again as soon as each read is done.
class Mutter_Watch : public Frame_Watch {
public:
  Mutter_Watch(Mutter& m, Window w) : mutter(m), w(w) {}
  Shot shot(int x, int y, int width, int height) override {
    return mutter.shot(w, x, y, width, height);
  }
  bool next_frame(std::chrono::steady_clock::time_point deadline) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::chrono::steady_clock::now() < deadline;
  }

private:
  Mutter& mutter;
  Window w;
};

std::unique_ptr<Frame_Watch> Mutter::watch(Window w) {
  return std::unique_ptr<Frame_Watch>(new Mutter_Watch(*this, w));
}
#endif

}  // namespace

std::vector<std::string> wayland_kinds() {
  std::vector<std::string> kinds = {"wayland"};
#ifdef KELVARO_KWIN
  kinds.push_back("kwin");
#endif
#ifdef KELVARO_MUTTER
  kinds.push_back("gnome");
#endif
  return kinds;
}

std::unique_ptr<Display_Server> new_wayland_server() {
  return std::unique_ptr<Display_Server>(new Sway);
}

std::unique_ptr<Display_Server> new_kwin_server() {
#ifdef KELVARO_KWIN
  return std::unique_ptr<Display_Server>(new Kwin);
#else
  throw std::runtime_error("this build has no kwin test harness");
#endif
}

std::string seatless_compositor() {
#ifdef KELVARO_WESTON
  static struct Weston {
    std::string dir;
    pid_t pid = -1;
    Weston() {
      dir = temporary_folder("kelvaro-weston");
      std::string socket = std::string("--socket=") + SEATLESS_SOCKET;
      pid = start_tree([&] {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        execlp("weston", "weston", "--backend=headless", socket.c_str(), (char*)nullptr);
      }, dir);
      socket = dir + "/" + SEATLESS_SOCKET;
      if (!poll_until(RESPONSE_SECONDS, [&] { return access(socket.c_str(), F_OK) == 0; }))
        stop_tree(&pid);
    }
    ~Weston() {
      stop_tree(&pid);
      run({"rm", "-rf", dir});
    }
  } weston;
  return weston.pid > 0 ? weston.dir : "";
#else
  return "";
#endif
}

std::unique_ptr<Display_Server> new_gnome_server(const std::string& plugin) {
#ifdef KELVARO_MUTTER
  for (const Decoration& d : DECORATIONS)
    if (plugin == d.name) return std::unique_ptr<Display_Server>(new Mutter(d));
  throw std::runtime_error("no libdecor plugin called " + plugin);
#else
  (void)plugin;
  throw std::runtime_error("this build has no mutter test harness");
#endif
}
