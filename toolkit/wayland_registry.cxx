// The program's own connection work on Wayland, on the toolkit's connection:
// the one registry listener, which binds what the program asks of the
// compositor beyond the toolkit and hands each global to its part; the
// seat check; and the connection's loss.
//
// - The seat. FLTK 1.4.3 to 1.5.0 crash on a compositor that offers none
//   (weston's headless back end), as they connect. Without a seat no
//   pointer, keyboard or touchscreen could reach the window, so the program
//   looks first and ends with status 1 and a message, on every toolkit: what
//   it does then is the program's, whether the toolkit would crash or not.
// - The connection's loss. FLTK 1.4.3 and 1.4.4 read the compositor's events
//   themselves and end with their own message when it has gone. From 1.4.5
//   on they read them through libdecor's dispatch, where GTK's title-bar
//   plugin first runs GLib's loop: GTK's own connection then finds the
//   compositor gone, and GTK ends the process with its message (Gdk-Message:
//   ... Error reading events from display: Broken pipe). The program's entry
//   for that dispatch (wayland_libdecor.cxx) looks at the connection first,
//   and ends it with the toolkit's message; a toolkit that reads its events
//   itself never calls it. GTK's plugin has a connection of its own, which
//   the compositor may close first as it goes: GTK then reports the loss
//   through GLib's log before the program's look, and ends the process
//   (seen once in about fifty kills mid-flight). Its report of the loss is
//   taken from the log and made the toolkit's message; any other passes on.
//   Where the toolkit finds the loss first, its message is worded as 1.4's
//   on every toolkit: the development branch's 1.5.0 leaves out "the".
#include "startup_parts.h"
#include "toolkit_build.h"
#include "wayland.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/platform.H>
#include <dlfcn.h>
#include <errno.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace {

// How the program reports a lost compositor, and how FLTK 1.5.0 does.
const char LOST[] = "Fatal error while communicating with the Wayland server";
const char LOST_1_5[] = "Fatal error while communicating with Wayland server";

void (*toolkit_fatal)(const char*, ...);

void fatal(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (strncmp(text, LOST_1_5, sizeof LOST_1_5 - 1) == 0)
    toolkit_fatal("%s%s", LOST, text + sizeof LOST_1_5 - 1);
  toolkit_fatal("%s", text);
}

// GLib's log, as GTK writes to it: its fields, and the writer that prints
// them where the program sets none (GLib 2.50 and later).
struct Log_Field {
  const char* key;
  const void* value;
  ssize_t length;
};
typedef int Log_Writer(int level, const Log_Field* fields, size_t count, void* data);
Log_Writer* log_writer_default;

// GTK's ways of saying that its connection to the compositor has gone.
const char* const GTK_LOST[] = {"Error reading events from display",
                                "Lost connection to Wayland compositor",
                                "Error flushing display", "dispatching to Wayland display"};

int write_log(int level, const Log_Field* fields, size_t count, void* data) {
  const char *domain = "", *message = "";
  for (size_t i = 0; i < count; i++) {
    if (strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = (const char*)fields[i].value;
    if (strcmp(fields[i].key, "MESSAGE") == 0) message = (const char*)fields[i].value;
  }
  bool lost = false;
  for (const char* words : GTK_LOST) lost = lost || strstr(message, words);
  if (strcmp(domain, "Gdk") == 0 && lost) {
    // GTK ends the process with _exit(1) once it has written; so does the
    // program, with the toolkit's message.
    fprintf(stderr, "%s: %s\n", LOST, strerror(EPIPE));
    _exit(1);
  }
  return log_writer_default(level, fields, count, data);
}

// The seat version whose events the touch reader listens for.
const uint32_t SEAT_VERSION = 5;

struct Global {
  uint32_t name, version;
  std::string interface;
};

struct Compositor {
  wl_registry* registry = nullptr;
  bool listing = true;           // globals are listed, not bound, at first
  std::vector<Global> listed;
  wl_seat* seat = nullptr;
  wp_fractional_scale_manager_v1* fractions = nullptr;
  wp_viewporter* viewporter = nullptr;
};
Compositor compositor;

// The first seat, as the toolkit takes the first; the rest once each.
void bind(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (!compositor.seat && strcmp(interface, wl_seat_interface.name) == 0) {
    compositor.seat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface,
                                                 std::min(version, SEAT_VERSION));
    read_seat(compositor.seat);
  } else if (wants_fractional_scale() && !compositor.fractions &&
             strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    compositor.fractions = (wp_fractional_scale_manager_v1*)wl_registry_bind(
        registry, name, &wp_fractional_scale_manager_v1_interface, 1);
  } else if (wants_fractional_scale() && !compositor.viewporter &&
             strcmp(interface, wp_viewporter_interface.name) == 0) {
    compositor.viewporter =
        (wp_viewporter*)wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
  } else {
    return;
  }
  if (compositor.fractions && compositor.viewporter)
    scale_with(compositor.fractions, compositor.viewporter);
}

void global(void*, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  if (compositor.listing)
    compositor.listed.push_back({name, version, interface});
  else
    bind(registry, name, interface, version);
}

void global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {global, global_remove};

}  // namespace

void connect_display() {
  // Has the toolkit choose its display system and connect, as it would
  // when it first draws; on Wayland that connection is all it has made.
  Fl::screen_driver();
  wl_display* display = fl_wl_display();
  if (!display || compositor.registry) return;
  toolkit_fatal = Fl::fatal;
  Fl::fatal = fatal;
  // The globals are listed on a queue of this program's own, before the
  // toolkit dispatches anything; they are bound once the registry is back on
  // the toolkit's queue, so that their events reach the toolkit's loop.
  wl_event_queue* queue = wl_display_create_queue(display);
  wl_display* on_queue = (wl_display*)wl_proxy_create_wrapper(display);
  wl_proxy_set_queue((wl_proxy*)on_queue, queue);
  compositor.registry = wl_display_get_registry(on_queue);
  wl_proxy_wrapper_destroy(on_queue);
  wl_registry_add_listener(compositor.registry, &REGISTRY_LISTENER, nullptr);
  wl_display_roundtrip_queue(display, queue);
  wl_proxy_set_queue((wl_proxy*)compositor.registry, nullptr);
  wl_event_queue_destroy(queue);
  compositor.listing = false;
  bool seat = false;
  for (const Global& g : compositor.listed) seat = seat || g.interface == wl_seat_interface.name;
  if (!seat)
    Fl::fatal("The Wayland compositor offers no seat: no pointer, keyboard or "
              "touchscreen could reach the window");
  for (const Global& g : compositor.listed)
    bind(compositor.registry, g.name, g.interface.c_str(), g.version);
  compositor.listed.clear();
}

Fl_Window* window_of(wl_surface* surface) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (fl_wl_surface(fl_wl_xid(w)) == surface) return w;
  return nullptr;
}

void watch_gtk_connection() {
  static bool watched = false;
  void* glib = watched ? nullptr : dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  watched = true;
  if (!glib) return;
  typedef void Set_Writer(Log_Writer*, void*, void (*)(void*));
  Set_Writer* set_writer = (Set_Writer*)dlsym(glib, "g_log_set_writer_func");
  log_writer_default = (Log_Writer*)dlsym(glib, "g_log_writer_default");
  if (set_writer && log_writer_default) set_writer(write_log, nullptr, nullptr);
}

void check_connection() {
  struct pollfd connection = {wl_display_get_fd(fl_wl_display()), POLLIN, 0};
  if (poll(&connection, 1, 0) == 1 && connection.revents & (POLLHUP | POLLERR))
    Fl::fatal("%s: %s", LOST, strerror(EPIPE));
}
