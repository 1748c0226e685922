// Where the toolkit draws on X11 only (FLTK 1.3, or a later one built
// without Wayland): the toolkit's own connection is all there is, and the X
// server turns touch into pointer events itself.
#include "startup.h"
#include "startup_parts.h"

void connect_display() {}

void read_touch(void (*)(void*), void*) {}
