// The program's own Wayland code, on FLTK 1.4's connection: what the program
// asks of the compositor beyond what the toolkit asks, bound by one registry
// listener, each part below with its reason.
//
// - The seat. The toolkit crashes on a compositor that offers none (weston's
//   headless back end), as it connects; the program looks first, and ends
//   with a message instead. Its touch is read in fltk14_touch.cxx.
// - The window's surface committed after each configure. The toolkit's
//   decoration library (libdecor) draws the title bar and the shadow in
//   subsurfaces of the window's surface. When the compositor configures the
//   window (activated as it gets the focus, or not, or any other state), the
//   library's plugin redraws the title bar for it and sets the shadow's input
//   region so that it no longer covers the window; both subsurfaces are
//   synchronized, so neither change shows until the window's own surface is
//   next committed. The toolkit acks the configure but commits the surface
//   only with its next frame, which nothing asks for until the pointer enters:
//   till then a focused window looks unfocused, and a finger on the scene
//   lands on the shadow. Every toplevel the toolkit decorates gets its
//   callbacks through libdecor_decorate(), which this program defines: it
//   hands the library the toolkit's callbacks with the configure one wrapped,
//   so that once the toolkit has handled a configure the surface is committed.
//   The commit attaches nothing, so it is no frame: the compositor takes the
//   decoration's new state and the window's last frame as it was. A toolkit
//   that commits by itself only gets a commit more.
// - The fractional scale (wp_fractional_scale_manager_v1, wp_viewporter). At
//   an output scale of 1.25 to 1.75 the compositor asks for whole buffer scale
//   2, which the toolkit draws at, and shrinks the frame, blurring it. Where
//   the compositor says the window's own scale, the scene draws its frame at
//   that scale into the top-left corner of the toolkit's buffer, and a
//   viewport crops the buffer to it and maps it onto the window's size: the
//   compositor then copies it pixel for pixel. The toolkit's buffer, its
//   buffer scale and the surface's coordinates, which pointer and touch use,
//   stay as they were.
#include "fltk14_wayland.h"
#include "toolkit_version.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/platform.H>
#include <dlfcn.h>
#include <libdecor.h>
#include <math.h>
#include <string.h>
#include <wayland-client.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace {

// The seat version whose events the touch reader listens for.
const uint32_t SEAT_VERSION = 5;

// A fractional scale is given in 120ths.
const int SCALE_DENOMINATOR = 120;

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
  } else if (!compositor.fractions &&
             strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
    compositor.fractions = (wp_fractional_scale_manager_v1*)wl_registry_bind(
        registry, name, &wp_fractional_scale_manager_v1_interface, 1);
  } else if (!compositor.viewporter && strcmp(interface, wp_viewporter_interface.name) == 0) {
    compositor.viewporter =
        (wp_viewporter*)wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
  }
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

// A window the toolkit has had decorated: its surface, the toolkit's own
// callbacks and data, and its scale.
struct Decorated {
  void* toolkit_data;
  wl_surface* surface;
  libdecor_frame_interface callbacks;  // the toolkit's, with configure wrapped
  void (*toolkit_configure)(libdecor_frame*, libdecor_configuration*, void*);
  wp_fractional_scale_v1* fraction = nullptr;
  wp_viewport* viewport = nullptr;
  int preferred = 0;                   // the compositor's scale, 0 until it says
  int cropped_w = 0, cropped_h = 0;    // the viewport's source, 0 where unset
};
// A window shown again is decorated anew: its old record goes.
std::vector<Decorated*> decorated;

Decorated* decorated_by_data(void* toolkit_data) {
  for (Decorated* d : decorated)
    if (d->toolkit_data == toolkit_data) return d;
  return nullptr;
}

Decorated* decorated_window(Fl_Window* window) {
  wld_window* xid = window ? fl_wl_xid(window) : nullptr;
  wl_surface* surface = xid ? fl_wl_surface(xid) : nullptr;
  for (Decorated* d : decorated)
    if (surface && d->surface == surface) return d;
  return nullptr;
}

void configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  Decorated* d = decorated_by_data(data);
  d->toolkit_configure(frame, configuration, data);
  wl_surface_commit(d->surface);
}

// A new scale from the compositor: the window is drawn again at it.
void preferred_scale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  Decorated* d = (Decorated*)data;
  if (d->preferred == (int)scale) return;
  d->preferred = (int)scale;
  if (Fl_Window* window = window_of(d->surface)) window->redraw();
}

const wp_fractional_scale_v1_listener FRACTION_LISTENER = {preferred_scale};

// The window's scale in 120ths where its frames are drawn at it: one that
// is not whole and that the toolkit's buffer can hold; 0 otherwise.
int fractional_scale(Decorated* d, Fl_Window* window) {
  if (!d || !d->viewport || d->preferred % SCALE_DENOMINATOR == 0) return 0;
  return d->preferred < fl_wl_buffer_scale(window) * SCALE_DENOMINATOR ? d->preferred : 0;
}

}  // namespace

void connect_display() {
  // Has the toolkit choose its display system and connect, as it would
  // when it first draws; on Wayland that connection is all it has made.
  Fl::screen_driver();
  wl_display* display = fl_wl_display();
  if (!display || compositor.registry) return;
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

// The decoration library's own entry, which the toolkit calls for each
// toplevel it shows; the library's is called from here.
extern "C" libdecor_frame* libdecor_decorate(libdecor* context, wl_surface* surface,
                                             libdecor_frame_interface* callbacks,
                                             void* toolkit_data) {
  typedef libdecor_frame* Decorate(libdecor*, wl_surface*, libdecor_frame_interface*, void*);
  static Decorate* library = (Decorate*)dlsym(RTLD_NEXT, "libdecor_decorate");
  if (!library) return nullptr;
  decorated.erase(std::remove_if(decorated.begin(), decorated.end(),
                                 [&](Decorated* d) {
                                   bool gone = d->toolkit_data == toolkit_data ||
                                               d->surface == surface;
                                   if (gone) delete d;
                                   return gone;
                                 }),
                  decorated.end());
  Decorated* d = new Decorated{toolkit_data, surface, *callbacks, callbacks->configure};
  d->callbacks.configure = configure;
  if (compositor.fractions && compositor.viewporter) {
    d->fraction = wp_fractional_scale_manager_v1_get_fractional_scale(compositor.fractions,
                                                                      surface);
    wp_fractional_scale_v1_add_listener(d->fraction, &FRACTION_LISTENER, d);
    d->viewport = wp_viewporter_get_viewport(compositor.viewporter, surface);
  }
  decorated.push_back(d);
  return library(context, surface, &d->callbacks, toolkit_data);
}

float wayland_frame_scale(Fl_Window* window) {
  int fraction = fractional_scale(decorated_window(window), window);
  return fraction ? (float)fraction / SCALE_DENOMINATOR : fl_wl_buffer_scale(window);
}

void present_frame(Fl_Window* window) {
  Decorated* d = decorated_window(window);
  int fraction = fractional_scale(d, window);
  if (!d || !d->viewport) return;
  int buffer = fl_wl_buffer_scale(window);
  // The surface's size, as the toolkit makes it, and the frame's part of
  // the buffer, in the surface's units.
  float toolkit = Fl::screen_scale(window->screen_num());
  int w = int(window->w() * toolkit), h = int(window->h() * toolkit);
  int cropped_w = fraction ? wl_fixed_from_double((double)w * fraction / SCALE_DENOMINATOR / buffer) : 0;
  int cropped_h = fraction ? wl_fixed_from_double((double)h * fraction / SCALE_DENOMINATOR / buffer) : 0;
  if (cropped_w == d->cropped_w && cropped_h == d->cropped_h) return;
  d->cropped_w = cropped_w, d->cropped_h = cropped_h;
  if (fraction) {
    wp_viewport_set_source(d->viewport, 0, 0, cropped_w, cropped_h);
    wp_viewport_set_destination(d->viewport, w, h);
  } else {
    wl_fixed_t unset = wl_fixed_from_int(-1);
    wp_viewport_set_source(d->viewport, unset, unset, unset, unset);
    wp_viewport_set_destination(d->viewport, -1, -1);
  }
}
