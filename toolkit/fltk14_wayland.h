// Between the two files of the program's own Wayland code: fltk14_wayland.cxx
// binds what the program asks of the compositor, on the toolkit's
// connection, and fltk14_touch.cxx reads the seat's touch.
#ifndef KELVARO_FLTK14_WAYLAND_H
#define KELVARO_FLTK14_WAYLAND_H

class Fl_Window;
struct wl_seat;
struct wl_surface;

// The shown window drawn on surface, or null: a surface the decoration
// library draws (a title bar, a shadow) is no window's.
Fl_Window* window_of(wl_surface* surface);

// Reads the touch of the seat, once bound (fltk14_touch.cxx).
void read_seat(wl_seat* seat);

// Screen pixels per unit of the window's surface that its frames are drawn
// at: the compositor's fractional scale for the window, where it has one
// that the toolkit's buffer can hold; the toolkit's buffer scale otherwise.
float wayland_frame_scale(Fl_Window* window);

// Has the compositor show the frame being drawn in window, which is drawn at
// wayland_frame_scale() from the buffer's top-left corner, pixel for pixel.
// Called as each frame is drawn, before the toolkit commits it.
void present_frame(Fl_Window* window);

#endif
