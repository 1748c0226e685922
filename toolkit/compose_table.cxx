// The compose table, spared. On Wayland the toolkit builds the locale's
// compose table when it connects (the sequences of dead and compose keys,
// for text entry, which this program has none of): a tenth of start-up's
// work, on FLTK 1.4.3 to 1.5.0 alike; where the toolkit's library calls no
// xkb_compose_table_new_from_locale, nothing is set. xkbcommon reads the
// file that XCOMPOSEFILE names first; one with no sequences gives an empty
// table at once. It is kept in memory, not written anywhere, and named by
// the path of its descriptor. Keys still come as key events, Escape among
// them; only a dead key no longer starts a sequence. Where it cannot be
// made, the toolkit builds the locale's table as before.
#include "startup_parts.h"
#include "toolkit_build.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

const char NO_COMPOSE_SEQUENCES[] = "# kelvaro has no text entry\n";

void spare_compose_table() {
  if (!KELVARO_TOOLKIT_BUILDS_COMPOSE_TABLE) return;
  int fd = memfd_create("kelvaro-compose", MFD_CLOEXEC);
  if (fd < 0) return;
  if (write(fd, NO_COMPOSE_SEQUENCES, sizeof NO_COMPOSE_SEQUENCES - 1) !=
      (ssize_t)sizeof NO_COMPOSE_SEQUENCES - 1) {
    close(fd);
    return;
  }
  char path[32];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  setenv("XCOMPOSEFILE", path, 1);
}
