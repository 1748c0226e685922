// Builds on a toolkit without Wayland have no Wayland harness.
#include <stdexcept>

#include "wayland.h"

// An empty list means no KELVARO_TEST_DISPLAY value picks a Wayland server in this build.
std::vector<std::string> wayland_kinds() { return {}; }

// Each of these constructors throws instead of returning null.
std::unique_ptr<Display_Server> new_wayland_server() {
  throw std::runtime_error("this build has no Wayland test harness");
}

std::unique_ptr<Display_Server> new_kwin_server() {
  throw std::runtime_error("this build has no Wayland test harness");
}

std::unique_ptr<Display_Server> new_gnome_server(const std::string&) {
  throw std::runtime_error("this build has no Wayland test harness");
}

// The empty folder is how callers learn there is no seatless compositor, so its test skips.
std::string seatless_compositor() { return ""; }
