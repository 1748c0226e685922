// The Wayland side of the harness: a private headless sway, pixels read with
// grim, keys typed with wtype, the pointer driven by a virtual input client
// of the harness's own, windows found and closed through sway's IPC.
#ifndef KELVARO_WAYLAND_H
#define KELVARO_WAYLAND_H

#include "harness.h"

// The Wayland servers this build's harness can start, as KELVARO_TEST_DISPLAY
// names them.
std::vector<std::string> wayland_kinds();

// A new headless sway session; builds without the Wayland harness throw.
std::unique_ptr<Display_Server> new_wayland_server();
// A new kwin session with a touchscreen, drawn into an Xvfb of its own;
// builds without kwin's harness throw.
std::unique_ptr<Display_Server> new_kwin_server();

// A new headless mutter session, GNOME's compositor, whose windows get the
// title bar of the libdecor plugin named: "gtk" (a GNOME install's), "cairo",
// or "none"; builds without mutter's harness throw.
std::unique_ptr<Display_Server> new_gnome_server(const std::string& plugin);

// A compositor with no seat (weston's headless back end), started once for
// the test program at first use: its runtime folder, where it listens as
// SEATLESS_SOCKET; "" where there is none.
const char* const SEATLESS_SOCKET = "kelvaro-seatless";
std::string seatless_compositor();

#endif
