// The window drawn at its own scale (wp_fractional_scale_manager_v1 and
// wp_viewporter). At an output scale of 1.25 to 1.75 the compositor asks
// for whole buffer scale 2, which the toolkit draws at, and shrinks the
// frame, blurring it: FLTK 1.4.3 to 1.5.0 know no other scale. Where the
// compositor says the window's own scale, the scene draws its frame at that
// scale into the top-left corner of the toolkit's buffer, and a viewport
// crops the buffer to it and maps it onto the window's size: the compositor
// then copies it pixel for pixel. The toolkit's buffer, its buffer scale
// and the surface's coordinates, which pointer and touch use, stay as they
// were. A toolkit that asks for either protocol itself would own the
// window's: there this is left out (cmake/toolkit_probes.cmake), and the
// frames are drawn at the toolkit's scale.
#include "wayland.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/platform.H>
#include <wayland-client.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace {

// A fractional scale is given in 120ths.
const int SCALE_DENOMINATOR = 120;

wp_fractional_scale_manager_v1* fractions = nullptr;
wp_viewporter* viewporter = nullptr;

// A decorated window's surface and its scale.
struct Scaled {
  wl_surface* surface;
  wp_fractional_scale_v1* fraction;
  wp_viewport* viewport;
  int preferred = 0;                 // the compositor's scale, 0 until it says
  int cropped_w = 0, cropped_h = 0;  // the viewport's source, 0 where unset
};
// A window shown again is decorated anew: its old record goes.
std::vector<std::unique_ptr<Scaled>> scaled;

Scaled* scaled_window(Fl_Window* window) {
  wld_window* xid = window ? fl_wl_xid(window) : nullptr;
  wl_surface* surface = xid ? fl_wl_surface(xid) : nullptr;
  if (!surface) return nullptr;
  for (const std::unique_ptr<Scaled>& s : scaled)
    if (s->surface == surface) return s.get();
  return nullptr;
}

// A new scale from the compositor: the window is drawn again at it.
void preferred_scale(void* data, wp_fractional_scale_v1*, uint32_t scale) {
  Scaled* s = (Scaled*)data;
  if (s->preferred == (int)scale) return;
  s->preferred = (int)scale;
  if (Fl_Window* window = window_of(s->surface)) window->redraw();
}

const wp_fractional_scale_v1_listener FRACTION_LISTENER = {preferred_scale};

// The window's scale in 120ths where its frames are drawn at it: one that
// is not whole and that the toolkit's buffer can hold; 0 otherwise.
int fractional_scale(Scaled* s, Fl_Window* window) {
  if (!s || s->preferred % SCALE_DENOMINATOR == 0) return 0;
  return s->preferred < fl_wl_buffer_scale(window) * SCALE_DENOMINATOR ? s->preferred : 0;
}

}  // namespace

bool wants_fractional_scale() {
  return !KELVARO_TOOLKIT_SCALES_FRACTIONALLY &&
         (KELVARO_LIBDECOR_WRAPPED || KELVARO_LIBDECOR_INTERPOSED);
}

void scale_with(wp_fractional_scale_manager_v1* manager, wp_viewporter* viewports) {
  fractions = manager;
  viewporter = viewports;
}

void scale_surface(wl_surface* surface) {
  if (!fractions || !viewporter) return;
  scaled.erase(std::remove_if(scaled.begin(), scaled.end(),
                              [&](const std::unique_ptr<Scaled>& s) { return s->surface == surface; }),
               scaled.end());
  Scaled* s = new Scaled{surface, wp_fractional_scale_manager_v1_get_fractional_scale(fractions, surface),
                         wp_viewporter_get_viewport(viewporter, surface)};
  wp_fractional_scale_v1_add_listener(s->fraction, &FRACTION_LISTENER, s);
  scaled.emplace_back(s);
}

float wayland_frame_scale(Fl_Window* window) {
  int fraction = fractional_scale(scaled_window(window), window);
  return fraction ? (float)fraction / SCALE_DENOMINATOR : fl_wl_buffer_scale(window);
}

void present_frame(Fl_Window* window) {
  Scaled* s = scaled_window(window);
  if (!s) return;
  int fraction = fractional_scale(s, window);
  int buffer = fl_wl_buffer_scale(window);
  // The surface's size, as the toolkit makes it, and the frame's part of
  // the buffer, in the surface's units.
  float toolkit = Fl::screen_scale(window->screen_num());
  int w = int(window->w() * toolkit), h = int(window->h() * toolkit);
  int cropped_w = fraction ? wl_fixed_from_double((double)w * fraction / SCALE_DENOMINATOR / buffer) : 0;
  int cropped_h = fraction ? wl_fixed_from_double((double)h * fraction / SCALE_DENOMINATOR / buffer) : 0;
  if (cropped_w == s->cropped_w && cropped_h == s->cropped_h) return;
  s->cropped_w = cropped_w, s->cropped_h = cropped_h;
  if (fraction) {
    wp_viewport_set_source(s->viewport, 0, 0, cropped_w, cropped_h);
    wp_viewport_set_destination(s->viewport, w, h);
  } else {
    wl_fixed_t unset = wl_fixed_from_int(-1);
    wp_viewport_set_source(s->viewport, unset, unset, unset, unset);
    wp_viewport_set_destination(s->viewport, -1, -1);
  }
}
