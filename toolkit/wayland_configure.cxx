// What the program does with the compositor's configures of a window that
// the toolkit decorates, once the toolkit has handled each (its callbacks
// reach the decoration library through wayland_libdecor.cxx):
//
// - The commit after each configure. The decoration library draws the title
//   bar and the shadow in subsurfaces of the window's surface. When the
//   compositor configures the window (activated as it gets the focus, or
//   not, or any other state), the library's plugin redraws the title bar for
//   it and sets the shadow's input region so that it no longer covers the
//   window; both subsurfaces are synchronized, so neither change shows until
//   the window's own surface is next committed. The toolkit acks the
//   configure but commits the surface only with its next frame, which
//   nothing asks for until the pointer enters: till then a focused window
//   looks unfocused, and a finger on the scene lands on the shadow (seen
//   under mutter with GTK's and Cairo's title bars on FLTK 1.4.3, 1.4.4,
//   1.4.5 and the development branch's 1.5.0). The surface is committed once
//   the toolkit has handled each configure. The commit attaches nothing, so
//   it is no frame: the compositor takes the decoration's new state and the
//   window's last frame as it was. It is built in on the versions it was
//   measured on only (cmake/toolkit_probes.cmake).
// - The window's class as its app_id. Desktops tie a Wayland window to its
//   menu entry by its app_id, as X11 ones do by the class that -name sets.
//   Before FLTK 1.4.5 (its change #1391) the toolkit gave every window the
//   program's name as its app_id, whatever -name said (seen on 1.4.3 and
//   1.4.4); on those versions the app_id is set to the window's class at its
//   first configure, before the window shows.
// - The size a configure gives. xdg-shell requires a maximized window to
//   take the size the compositor gives, and a fullscreen one to take it to
//   cover the output; in every other state (floating, tiled) the size is the
//   client's to choose. The toolkit takes whatever size a configure gives
//   (FLTK 1.4.3 to 1.5.0 alike), so that a compositor's suggestion would
//   resize a window that asked for a fixed size. Here it takes the size where
//   it must, and elsewhere keeps its own, the one it asked for; wherever it
//   takes another, the scene covers it (window_size.cxx).
#include "wayland.h"

#include <FL/Fl_Window.H>
#include <wayland-client.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A window the toolkit has had decorated: its surface, the toolkit's own
// callbacks and data.
struct Watched {
  void* toolkit_data;
  wl_surface* surface;
  libdecor_frame_interface callbacks;  // the toolkit's, with configure the program's
  void (*toolkit_configure)(libdecor_frame*, libdecor_configuration*, void*);
  bool named = false;                  // its app_id set to its class
};
// A window shown again is decorated anew: its old record goes.
std::vector<std::unique_ptr<Watched>> watched;

void configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto w = std::find_if(watched.begin(), watched.end(),
                        [&](const std::unique_ptr<Watched>& w) { return w->toolkit_data == data; });
  if (w == watched.end()) return;
  Watched* window = w->get();
  window->toolkit_configure(frame, configuration, data);
  if (KELVARO_APP_ID_FROM_CLASS && !window->named) {
    Fl_Window* shown = window_of(window->surface);
    if (shown && shown->xclass()) LIBDECOR(frame_set_app_id)(frame, shown->xclass());
    window->named = shown;
  }
  if (KELVARO_COMMIT_AFTER_CONFIGURE) wl_surface_commit(window->surface);
}

}  // namespace

libdecor_frame_interface* watch_configures(wl_surface* surface,
                                           libdecor_frame_interface* callbacks,
                                           void* toolkit_data) {
  if (!KELVARO_COMMIT_AFTER_CONFIGURE && !KELVARO_APP_ID_FROM_CLASS) return callbacks;
  watched.erase(std::remove_if(watched.begin(), watched.end(),
                               [&](const std::unique_ptr<Watched>& w) {
                                 return w->toolkit_data == toolkit_data || w->surface == surface;
                               }),
                watched.end());
  Watched* w = new Watched{toolkit_data, surface, *callbacks, callbacks->configure};
  w->callbacks.configure = configure;
  watched.emplace_back(w);
  return &w->callbacks;
}

bool takes_configured_size(libdecor_configuration* configuration) {
  libdecor_window_state state;
  return LIBDECOR(configuration_get_window_state)(configuration, &state) &&
         state & (LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN);
}
