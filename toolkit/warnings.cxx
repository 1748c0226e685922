// The toolkit's warnings that say nothing to this program's user, dropped;
// every other warning, such as an X protocol error, is passed on as it
// comes. Each is known by its text, so that a toolkit that no longer gives
// it has nothing dropped.
#include "startup_parts.h"

#include <FL/Fl.H>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

const char* const EXPECTED_WARNINGS[] = {
    // The input method that x11_input_method.cxx spares.
    "XOpenIM() failed",
    // FLTK 1.5.0 (its development branch, b4257478f) at every start under
    // a compositor it does not recognise (sway among them): it then takes
    // the output's size as the work area, which a window of fixed size has
    // no use for.
    "Wayland compositor unknown",
};

static void (*toolkit_warning)(const char*, ...);

static void warning(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  for (const char* expected : EXPECTED_WARNINGS)
    if (strcmp(text, expected) == 0) return;
  toolkit_warning("%s", text);
}

void filter_warnings() {
  toolkit_warning = Fl::warning;
  Fl::warning = warning;
}
