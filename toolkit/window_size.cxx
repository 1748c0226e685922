// The scene covers the window at every size. The window asks the desktop for
// a fixed size, the one it is shown at: with no resizable widget, the
// toolkit's show() sets its size range to that size (FLTK 1.3.8 as it maps
// the window, 1.4.3 to 1.5.0 just before), and sends it as the window's
// size hints on X11, its minimum and maximum size on Wayland. Some desktops
// give the window another size all the same: a window manager's maximize
// that ignores the hints, a tiling one's tile, another X client's resize, a
// Wayland compositor's maximized or fullscreen configure. The toolkit then
// resizes the window and, with no resizable widget, leaves the scene as it
// was, in the corner, beside the window's own grey. Made resizable once the
// window is shown, the scene follows every size the window gets; the size
// range, set by then, stays what it was, so that nothing offers a resize
// that was not offered before.
#include "startup.h"

#include <FL/Fl_Window.H>

void cover_window(Fl_Window* window, Fl_Widget* scene) { window->resizable(scene); }
