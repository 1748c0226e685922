#include "toolkit.h"

// FLTK 1.4 and 1.5 draw through Cairo, which anti-aliases the edges of
// curved shapes, and scale windows by FLTK_SCALING_FACTOR; they draw on
// Wayland too, where built with it.
const Toolkit TOOLKIT = {"FLTK " KELVARO_FLTK_VERSION, "libfltk" KELVARO_FLTK_VERSION, true,
                         true, KELVARO_TOOLKIT_WAYLAND};
