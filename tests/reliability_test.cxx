// No input a user can give makes the program misbehave: hostile command
// lines, storms of pointer events, a machine under load, a lost server.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "harness.h"
#include "x11.h"

namespace {

Display_Server* const server = &shared_server();

// The kernel takes at most 128 KiB in one argument.
const size_t HUGE_ARG = 131000;
std::string huge(char c = 'a') { return std::string(HUGE_ARG, c); }

struct Hostile {
  std::string name;
  std::vector<std::string> args;
};

std::vector<Hostile> hostile_command_lines() {
  std::vector<Hostile> h;
  for (const char* option : {"-display", "-geometry", "-title", "-name", "-fg",
                             "-bg", "-bg2", "-scheme", "-di", "-g", "-ti",
                             "-na"}) {
    std::string o = option + 1;
    h.push_back({"huge_" + o, {option, huge()}});
    h.push_back({"empty_" + o, {option, ""}});
    h.push_back({"missing_" + o, {option}});
    h.push_back({"non_utf8_" + o, {option, "\xff\xfe\x80\xc3"}});
    h.push_back({"format_" + o, {option, "%s%n%s%n%x%x"}});
  }
  for (const char* g :
       {"x", "+", "0x0", "1x1", "-1x-1", "99999999999x99999999999",
        "65536x65536", "40000x40000", "10x10+-5+-5", "abc", "600x400-0-0",
        "=600x400", "+99999+99999", "-99999-99999", "600x400+1+1+1",
        "0x400", "600x0", "x400", "600x", "4294967296x4294967296"})
    h.push_back({"geometry", {"-geometry", g}});
  for (const char* c : {"#", "#ffffffffffffffffffffffffffff", "rgb:ff/ff/ff",
                        "rgbi:1/1/1", "CIEXYZ:1/1/1", "#gggggg", "none"})
    h.push_back({"colour", {"-fg", c}});
  for (const char* w : {"hello", "-", "--", "---", "-iconic2", "%s%n"})
    h.push_back({"word", {w}});
  h.push_back({"huge_word", {huge('w')}});
  std::string huge_option = huge('x');
  huge_option[0] = '-';
  h.push_back({"huge_option", {huge_option}});
  h.push_back({"every_option_huge",
               {"-title", huge('t'), "-scheme", huge('s'), "-geometry",
                huge('1'), "-fg", huge('f')}});
  std::vector<std::string> many;
  for (int i = 0; i < 5000; i++) many.push_back("-iconic");
  h.push_back({"five_thousand_options", many});
  std::vector<std::string> names;
  for (int i = 0; i < 200; i++) {
    names.push_back("-name");
    names.push_back(std::string(500, 'n'));
  }
  h.push_back({"repeated_long_names", names});
  return h;
}

class HostileCommandLine : public testing::TestWithParam<Hostile> {};

// Each command line either runs normally, or ends with status 1 and the
// toolkit's message; no signal ever ends the program. A window too large for
// the server is an X protocol error, which the toolkit only reports: such a
// run goes on without a window, and counts as running once reported.
TEST_P(HostileCommandLine, RunsOrEndsWithStatusOne) {
  const Hostile& h = GetParam();
  // FLTK 1.3 reads an empty display name as display 0. Where that is another
  // server than the test's own, such as the desktop the tests were started
  // from, the program would show its window there.
  bool empty_display = h.args.size() == 2 && h.args[1].empty() &&
                       (h.args[0] == "-display" || h.args[0] == "-di");
  Xvfb* x = x11(*server);
  if (empty_display && x && x->name() != ":0" && display_answers(":0"))
    GTEST_SKIP() << "display :0 belongs to another server";
  server->set_resources("");
  Kelvaro k(*server, h.args);
  int code = NOT_ENDED;
  bool shown = false;
  poll_until(20, [&] {
    code = k.ended(0);
    shown = code == NOT_ENDED && k.wait_window(0) != 0;
    return code != NOT_ENDED || shown ||
           k.err().find("Bad") != std::string::npos;
  });
  if (code != NOT_ENDED) {
    EXPECT_EQ(code, 1);
    EXPECT_NE(k.err(), "");
  } else if (shown) {
    EXPECT_EQ(k.quit(), 0);
  }
  EXPECT_EQ(k.err().find("Sanitizer"), std::string::npos) << k.err();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCommandLine, testing::ValuesIn(hostile_command_lines()),
    [](const testing::TestParamInfo<Hostile>& i) {
      return std::to_string(i.index) + "_" + i.param.name;
    });

TEST(EventStorm, NothingBreaksAndEveryChainEndsByItself) {
  Kelvaro k(*server, {});
  ASSERT_TRUE(k.wait_window()) << k.err();
  std::mt19937 random(20011208);
  auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  int events = 0, flights_seen = 0;
  auto move = [&](int x, int y) { k.move(x, y), events++; };
  auto button = [&](bool down) { k.button(down), events++; };

  for (int gesture = 0; gesture < 1200; gesture++) {
    switch (pick(0, 9)) {
    case 0:  // a second chain: launch from 351, which passes through 350 on
             // its first tick, and grab it there at once
      move(360, 180), button(true), button(false);  // back at rest, if away
      move(360, 180), button(true), move(371, 180), button(false);
      move(360, 180), button(true), button(false);
      break;
    case 1:  // let a flight get going before the storm goes on
      flights_seen +=
          poll_until(0.2, [&] { return !k.machine_seen_at(REST_X, REST_Y); });
      break;
    default: {
      int where = pick(0, 9);
      int x = where < 5 ? pick(351, 389) : where < 8 ? pick(0, 599)
                                                     : pick(-300, 1000);
      int y = where < 5 ? pick(160, 198) : where < 8 ? pick(0, 399)
                                                     : pick(-300, 900);
      move(x, y);
      button(true);
      for (int d = pick(0, 4); d > 0; d--)
        move(x + pick(-50, 300), y + pick(-50, 50));
      button(false);
    }
    }
  }
  printf("%d pointer events stormed, the machine seen away %d times\n",
         events, flights_seen);

  // Every chain ends by itself; then a press puts the machine back.
  EXPECT_TRUE(k.goes_quiet(60));
  k.click(AWAY_X, AWAY_Y);
  EXPECT_TRUE(poll_until(RESPONSE_SECONDS, [&] { return k.machine_seen_at(REST_X, REST_Y); }));
  EXPECT_TRUE(k.goes_quiet(5));
  EXPECT_EQ(k.quit(), 0);
  EXPECT_EQ(k.err(), "");
}

// With every core busy the program may be kept from running past a tick's
// time; the toolkit then runs the late ticks before the next paint, so a
// frame may be missing, but the flight keeps its path and its ticks.
TEST(UnderLoad, AFlightKeepsItsPathAndItsTicks) {
  Kelvaro k(*server, {});
  ASSERT_TRUE(k.wait_window()) << k.err();
  Load load;
  const int flights = 3;
  for (int f = 0; f < flights; f++) {
    std::vector<Sighting> seen = k.fly_from_rest();
    ASSERT_EQ(rest_flight_mismatch(seen), "") << "flight " << f;
    printf("flight %d under load: %zu of %d ticks seen, landing seen %.3f s "
           "after the press was sent\n", f, seen.size(), REST_FLIGHT_TICKS,
           seen.back().seconds);
    k.click(AWAY_X, AWAY_Y);
    ASSERT_TRUE(poll_until(RESPONSE_SECONDS, [&] { return k.machine_seen_at(REST_X, REST_Y); }));
  }
}

TEST(LostServer, DuringAFlightEndsWithStatusOneAndAMessage) {
  std::unique_ptr<Display_Server> doomed = new_server();
  Kelvaro k(*doomed, {});
  ASSERT_TRUE(k.wait_window()) << k.err();
  k.click(GRAB_X, GRAB_Y);
  ASSERT_TRUE(poll_until(RESPONSE_SECONDS, [&] { return !k.machine_seen_at(REST_X, REST_Y); }));
  doomed->kill_server();
  EXPECT_EQ(k.ended(), 1);
  EXPECT_EQ(k.err().rfind(doomed->lost_message(), 0), 0u) << k.err();
}

// A test program killed mid-run (CTest's timeout, a signal) leaves nothing
// running: every display server, compositor, bus and program it started
// ends with it, and its folders go. For each kind of server, a copy of this
// program (the helper below) starts the server and the program on it,
// launches the machine, and is killed. What it started is known by a word
// in its environment, which every process it starts inherits; its folders
// are made in a folder of its own (TMPDIR).
const char* const KILLED_RUN = "KELVARO_KILLED_RUN";

// The processes whose environment has the word.
std::vector<pid_t> processes_with(const std::string& word) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    pid_t pid = atoi(e->d_name);
    std::ifstream environ(std::string("/proc/") + e->d_name + "/environ");
    std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    if (pid > 0 && text.find(word + '\0') != std::string::npos) found.push_back(pid);
  }
  if (proc) closedir(proc);
  return found;
}

bool empty_folder(const std::string& path) {
  DIR* d = opendir(path.c_str());
  int entries = 0;
  while (dirent* e = d ? readdir(d) : nullptr) entries += e->d_name[0] != '.' || e->d_name[1];
  if (d) closedir(d);
  return d && entries <= 1;  // ".." is the only other entry
}

class KilledMidRun : public testing::TestWithParam<std::string> {};

TEST_P(KilledMidRun, LeavesNothingRunning) {
  if (!x11(*server)) GTEST_SKIP() << "run once, from the X11 entry, for every kind of server";
  std::string kind = GetParam();
  std::string word = std::string(KILLED_RUN) + "=" + std::to_string(getpid()) + "-" + kind;
  std::string tmp = temporary_folder("kelvaro-killed");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t helper = fork();
  if (helper == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    putenv((char*)word.c_str());
    setenv("KELVARO_TEST_DISPLAY", kind.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    execl("/proc/self/exe", "helper", "--gtest_filter=KilledMidRun.Helper", (char*)nullptr);
    _exit(127);
  }
  close(out[1]);
  // A compositor with its session starts in well under a minute.
  std::string said;
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  poll_until(60, [&] {
    char c;
    while (read(out[0], &c, 1) == 1) said += c;
    return said.find("launched") != std::string::npos ||
           waitpid(helper, nullptr, WNOHANG) == helper;
  });
  close(out[0]);
  EXPECT_NE(said.find("launched"), std::string::npos) << said;
  EXPECT_FALSE(processes_with(word).empty());
  kill(helper, SIGKILL);
  waitpid(helper, nullptr, 0);
  // Each process is killed as soon as the kernel tells its keeper; the
  // deadline is far beyond that on a machine however busy.
  EXPECT_TRUE(poll_until(3 * RESPONSE_SECONDS, [&] { return processes_with(word).empty(); }))
      << processes_with(word).size() << " processes left";
  EXPECT_TRUE(poll_until(3 * RESPONSE_SECONDS, [&] { return empty_folder(tmp); }))
      << "left in " << tmp;
  for (pid_t p : processes_with(word)) kill(p, SIGKILL);
  std::string rm = "rm -rf " + tmp;
  EXPECT_EQ(system(rm.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, KilledMidRun, testing::ValuesIn(display_kinds()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// The copy of this program that the rows above kill: its server is of the
// kind they name (the shared server, started as this program starts).
TEST(KilledMidRun, Helper) {
  if (!getenv(KILLED_RUN)) GTEST_SKIP() << "run by the KilledMidRun rows";
  Kelvaro k(*server, {});
  ASSERT_TRUE(k.wait_window()) << k.err();
  k.click(GRAB_X, GRAB_Y);
  printf("launched\n");
  fflush(stdout);
  for (;;) pause();
}

}  // namespace
