// The toolkit's settings for this program, and the order of start-up's
// parts (startup_parts.h).
#include "startup.h"
#include "startup_parts.h"
#include "window_icons.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

#include <vector>

// The window's class, by which desktops tie it to the menu entry; the
// toolkit's own, "FLTK", is shared by every program made with it. -name still
// replaces it; the toolkit reads its colour resources as "fltk" either way.
const char* const WINDOW_CLASS = "kelvaro";

// Names every window kelvaro and gives it the icon, for taskbars and window
// switchers. The toolkit keeps copies of the images.
static void name_windows() {
  Fl_Window::default_xclass(WINDOW_CLASS);
  std::vector<const Fl_RGB_Image*> icons;
  for (int i = 0; i < WINDOW_ICON_COUNT; i++) {
    const Window_Icon& icon = WINDOW_ICONS[i];
    icons.push_back(new Fl_RGB_Image(icon.rgba, icon.size, icon.size, 4));
  }
  Fl_Window::default_icons(icons.data(), (int)icons.size());
  for (const Fl_RGB_Image* image : icons) delete image;
}

void fit_toolkit(int argc, char** argv) {
  // The toolkit reports an unknown argument or colour through Fl::error and
  // would carry on; here it gives up with status 1, as for a missing display.
  Fl::error = Fl::fatal;
  refuse_unsafe_values(argc, argv);
  filter_warnings();
  spare_input_method();
  spare_compose_table();
#if FL_API_VERSION >= 10400
  // FLTK 1.4 zooms every window with Ctrl and +, - or 0, and shows the new
  // factor in a window of its own. The scene is drawn at fixed window
  // coordinates in a window that keeps its size, so the zoom is turned
  // off; the desktop's own scale (the output's on Wayland,
  // FLTK_SCALING_FACTOR or Xft.dpi on X11) still applies.
  Fl::keyboard_screen_scaling(0);
#endif
  // The toolkit reads its options now, as show(argc, argv) would, so that
  // the display they name is the one opened by whatever needs it first
  // (FLTK 1.4 opens it to take the window icons). A refused option ends the
  // program here, with the usage text, before anything is shown.
  Fl::args(argc, argv);
  connect_display();
  load_font_configuration();
  name_windows();
}
