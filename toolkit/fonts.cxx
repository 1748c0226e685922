// The fonts' configuration, loaded before the toolkit asks for it. It relies
// on fontconfig, not on the toolkit: a configuration made current before
// the first font is looked up is kept by fontconfig's own set-up, whichever
// library of the toolkit's calls it; so it is the same on every toolkit.
#include "startup_parts.h"

#include <fontconfig/fontconfig.h>

// The captions need fontconfig, which the toolkit sets up at the first
// caption (through Xft on FLTK 1.3, Pango on 1.4 and 1.5). Set up that way,
// it also parses every template configuration that the system has not
// enabled, a third of its work, only to list them. Loading the system's
// configuration here instead gives the same fonts without that, and the
// toolkit's set-up then keeps it. A configuration that fails to load, or
// names no cache folder (fontconfig then adds its own), is left to the
// toolkit, which loads it as before, with fontconfig's fallbacks.
static bool names_cache_folder(FcConfig* config) {
  FcStrList* folders = FcConfigGetCacheDirs(config);
  bool any = folders && FcStrListNext(folders);
  if (folders) FcStrListDone(folders);
  return any;
}

void load_font_configuration() {
  // fontconfig reads FC_DEBUG on its own set-up paths only; this call reads
  // it and loads nothing, so FC_DEBUG still shows the configuration loading.
  FcStrFree(FcLangNormalize((const FcChar8*)"C"));
  FcConfig* config = FcConfigCreate();
  if (!config) return;
  if (FcConfigParseAndLoad(config, nullptr, FcTrue) && names_cache_folder(config) &&
      FcConfigBuildFonts(config))
    FcConfigSetCurrent(config);
  FcConfigDestroy(config);  // the current configuration keeps its own hold
}
