/*
 * Sets GLib's program name on GTK builds, otherwise does nothing.
 */
#include "ivra/gui/DesktopId.h"

#ifdef __WXGTK__
#include <glib.h>
#endif

namespace Ivra {

void SetDesktopId(const char* id) {
#ifdef __WXGTK__
  // GLib keeps its own copy of id.
  g_set_prgname(id);
#else
  (void)id;
#endif
}

}  // namespace Ivra
