// Between the parts of the program's own Wayland code, on the toolkit's
// connection, each a concern of its own:
//
// - wayland_registry.cxx: the one registry listener, which binds what the
//   program asks of the compositor beyond the toolkit and hands each global
//   to its part; the seat check; the connection's loss.
// - wayland_libdecor.cxx: the way into the toolkit's calls of libdecor,
//   through which the two below see each window decorated and configured.
// - wayland_configure.cxx: the commit after each configure, the window's
//   class as its app_id, and the size a configure gives.
// - wayland_fractional_scale.cxx: the window drawn at its own scale.
// - wayland_touch.cxx: the seat's touch.
#ifndef KELVARO_WAYLAND_H
#define KELVARO_WAYLAND_H

#include <libdecor.h>

#include "toolkit_build.h"

// The name of a libdecor function in the toolkit's libdecor: its own copy's
// are named fl_libdecor_*.
#if KELVARO_LIBDECOR_BUNDLED
#define LIBDECOR(name) fl_libdecor_##name
extern "C" {
decltype(libdecor_frame_set_app_id) fl_libdecor_frame_set_app_id;
decltype(libdecor_configuration_get_window_state) fl_libdecor_configuration_get_window_state;
}
#else
#define LIBDECOR(name) libdecor_##name
#endif

class Fl_Window;
struct wl_seat;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;

// The shown window drawn on surface, or null: a surface the decoration
// library draws (a title bar, a shadow) is no window's.
Fl_Window* window_of(wl_surface* surface);

// Ends the program with the toolkit's own message where the compositor has
// gone, before anything else reads the connection; and, once the decoration
// library has loaded its plugin, where GTK's own connection finds it first.
void check_connection();
void watch_gtk_connection();

// Reads the touch of the seat, once bound.
void read_seat(wl_seat* seat);

// The fractional scale's globals, once bound; a part that needs none binds
// nothing, and is given none.
bool wants_fractional_scale();
void scale_with(wp_fractional_scale_manager_v1* manager, wp_viewporter* viewporter);

// A toplevel the toolkit decorates: the callbacks the decoration library is
// to call for it (the toolkit's own, or the program's standing in for them),
// given the toolkit's.
libdecor_frame_interface* watch_configures(wl_surface* surface,
                                           libdecor_frame_interface* callbacks,
                                           void* toolkit_data);
// Whether the toolkit is to take the size that a configure gives: only where
// the compositor's protocol requires the window to take it.
bool takes_configured_size(libdecor_configuration* configuration);
// Has the compositor tell the window's own scale, once it is decorated.
void scale_surface(wl_surface* surface);

// Screen pixels per unit of the window's surface that its frames are drawn
// at: the compositor's fractional scale for the window, where it has one
// that the toolkit's buffer can hold; the toolkit's buffer scale otherwise.
float wayland_frame_scale(Fl_Window* window);

// Has the compositor show the frame being drawn in window, which is drawn at
// wayland_frame_scale() from the buffer's top-left corner, pixel for pixel.
// Called as each frame is drawn, before the toolkit commits it.
void present_frame(Fl_Window* window);

#endif
