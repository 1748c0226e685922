// How the scene is drawn with the toolkit at hand: FLTK 1.3 draws through
// Xlib (drawing_xlib.cxx), FLTK 1.4 and 1.5 through Cairo
// (drawing_cairo.cxx), on X11 or Wayland.
#ifndef KELVARO_DRAWING_H
#define KELVARO_DRAWING_H

// Screen pixels per window unit in the window being drawn: the toolkit's
// scale times the display system's (on Wayland the window's own scale,
// fractional ones too where the compositor says it); 1 where the toolkit
// does not scale.
float drawing_scale();

// Sets the toolkit's scale of every screen, as a desktop's change of scale
// would; false where the toolkit does not scale.
bool set_screen_scale(float scale);

// An off-screen buffer w by h window units in size, with as many pixels as
// the window being drawn has for that many units, filled by paint(data).
// Created and copied while a window is drawn; copying puts the whole buffer
// at (0, 0) of the window being drawn.
struct Offscreen_Buffer;
Offscreen_Buffer* create_buffer(int w, int h, void (*paint)(void*), void* data);
void copy_buffer(Offscreen_Buffer* buffer);
void delete_buffer(Offscreen_Buffer* buffer);

// A picture drawn into frames, one pixel of it a block of screen pixels at
// the window's scale, as the toolkit draws it. FLTK 1.4 would send it to
// the X server anew in every frame; on X11 at a whole scale it is kept
// there instead, once per scale, and copied there through its mask into
// each frame.
struct Kept_Picture;
// The picture made from XPM data, which must outlive it.
Kept_Picture* keep_picture(const char* const* xpm);
// Draws it with its top-left corner at (x, y) of the window being drawn.
void draw_picture(Kept_Picture* kept, int x, int y);
void delete_picture(Kept_Picture* kept);

#endif
