// What makes the toolkit fit this program: set before the window is made,
// and kept once it is shown. Each fix of the toolkit says what it mends,
// and on which toolkit versions that was seen; cmake/toolkit_probes.cmake
// builds in those that the toolkit at hand needs.
#ifndef KELVARO_STARTUP_H
#define KELVARO_STARTUP_H

class Fl_Widget;
class Fl_Window;

// Makes the toolkit's errors end the program, refuses the command lines it
// would mishandle, has it read its options before anything opens the
// display, connects to the display system, spares it the start-up work
// this program has no use for, and names the window kelvaro, with its icon.
// Ends the process with status 1 on a refused command line, or on a Wayland
// compositor that offers no seat.
void fit_toolkit(int argc, char** argv);

// Has the fingers on a touchscreen play the windows as the pointer does,
// where the display system and the toolkit leave touch unread (on Wayland;
// X11 turns touch into pointer events itself). The first finger that goes
// down on a window, while no other is down, is the pointer: its down,
// motion and up come as the toolkit's press, drag and release of the left
// button; the other fingers are ignored. A touch that the display system
// cancels (taking it for a gesture of its own) ends with no release:
// cancel(data) is called instead.
void read_touch(void (*cancel)(void*), void* data);

// Has scene cover the whole of window, once shown, at whatever size the
// desktop gives it; the window still asks for the size it was shown at.
void cover_window(Fl_Window* window, Fl_Widget* scene);

#endif
