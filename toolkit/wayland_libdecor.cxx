// The way into the toolkit's calls of its decoration library, libdecor: the
// program stands in for three of its functions, and calls the library's
// own from its entry for each.
//
// - decorate, called for every toplevel the toolkit shows: the program
//   watches the window's configures (wayland_configure.cxx) and asks for its
//   own scale (wayland_fractional_scale.cxx);
// - dispatch, through which FLTK 1.4.5 and later read the compositor's
//   events: the program looks at the connection first (wayland_registry.cxx);
// - configuration_get_content_size, through which the toolkit takes the size
//   a configure gives (wayland_configure.cxx).
//
// The toolkit calls either the system's libdecor or its own copy, whose
// functions it renames fl_libdecor_*; cmake/toolkit_probes.cmake finds which,
// and the way in. A static toolkit's calls are handed by the linker (its
// --wrap option) to __wrap_NAME, and the library's function is __real_NAME.
// A shared toolkit's calls are bound by the loader, which finds the
// program's functions of those names first; the library's come next. Where
// there is no way in, this file is not built, and configuring says so.
#include "wayland.h"

#include <FL/Fl.H>
#include <dlfcn.h>

#define PASTE_(a, b) a##b
#define PASTE(a, b) PASTE_(a, b)
#define TEXT_(a) #a
#define TEXT(a) TEXT_(a)

#if KELVARO_LIBDECOR_WRAPPED
#define ENTRY(name) PASTE(__wrap_, LIBDECOR(name))
#define LIBRARY(name) PASTE(__real_, LIBDECOR(name))
extern "C" {
decltype(libdecor_decorate) LIBRARY(decorate);
decltype(libdecor_dispatch) LIBRARY(dispatch);
decltype(libdecor_configuration_get_content_size) LIBRARY(configuration_get_content_size);
}
#else
#define ENTRY(name) LIBDECOR(name)
// The library's function that the program's entry stands in for.
template <typename Function>
static Function library_function(const char* name) {
  Function f = (Function)dlsym(RTLD_NEXT, name);
  if (!f) Fl::fatal("%s is missing from the toolkit's libdecor", name);
  return f;
}
#define LIBRARY(name)                                                               \
  ([] {                                                                             \
    static auto f = library_function<decltype(&libdecor_##name)>(TEXT(LIBDECOR(name))); \
    return f;                                                                       \
  }())
#endif

extern "C" libdecor_frame* ENTRY(decorate)(libdecor* context, wl_surface* surface,
                                           libdecor_frame_interface* callbacks,
                                           void* toolkit_data) {
  libdecor_frame_interface* watched = watch_configures(surface, callbacks, toolkit_data);
  libdecor_frame* frame = LIBRARY(decorate)(context, surface, watched, toolkit_data);
  scale_surface(surface);
  watch_gtk_connection();
  return frame;
}

extern "C" int ENTRY(dispatch)(libdecor* context, int timeout) {
  check_connection();
  return LIBRARY(dispatch)(context, timeout);
}

extern "C" bool ENTRY(configuration_get_content_size)(libdecor_configuration* configuration,
                                                      libdecor_frame* frame, int* width,
                                                      int* height) {
  return takes_configured_size(configuration) &&
         LIBRARY(configuration_get_content_size)(configuration, frame, width, height);
}
