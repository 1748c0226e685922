// The X input method, spared. The toolkit opens one when it connects to an
// X server (FLTK 1.3.8 to 1.5.0 call XOpenIM), for text entry, which this
// program has none of. With Xlib's own method that costs more than half of
// start-up's work (the locale's whole compose table, and a font set for the
// method's status area) and, with an input method server, a session with
// it. Naming a method that no server offers leaves the program with none;
// keys then come as plain key events, as the scene needs. Where the
// toolkit's library calls no XOpenIM, nothing is set. It changes nothing
// where the toolkit uses another display system.
#include "startup_parts.h"
#include "toolkit_build.h"

#include <stdlib.h>

const char* const NO_INPUT_METHOD = "@im=kelvaro-has-no-text-entry";

void spare_input_method() {
  if (KELVARO_TOOLKIT_OPENS_INPUT_METHOD) setenv("XMODIFIERS", NO_INPUT_METHOD, 1);
}
