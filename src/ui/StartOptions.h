#pragma once

#include <wx/string.h>

// The start-up options, as the application's command line (CCmdLine) reads
// them. They set flags that nothing acts on yet; their one visible effect is
// the option summary in the main window's title.
struct SStartOptions {
  bool showAll = false;   // -a, --all (or -x)
  bool generic = false;   // -g, --generic (or -x)
  bool rate = false;      // -r, --rate (or -x)
  bool multiple = false;  // -m, --multiple
  wxString summary;       // the set flags' letters, in the order "agrm"
};
