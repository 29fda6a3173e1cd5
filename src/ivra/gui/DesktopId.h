#pragma once

namespace Ivra {

// Ties the program's windows to its desktop entry. A desktop matches a window
// to the entry whose file name (without ".desktop") is the window's id: on
// Wayland the app id, which GTK takes from GLib's program name; on X11 the
// instance part of WM_CLASS, which GTK takes from the same name (the class
// part is the toolkit's application display name, which the toolkit sets
// itself for every top-level window). Call it before the toolkit's entry
// starts GTK: GTK only fills the program name from argv[0] when none is set.
void SetDesktopId(const char* id);

}  // namespace Ivra
