#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// The start-up options, as the application's command line (CCmdLine) reads
// them. The flags are not acted on yet; their one visible effect is the
// option summary in the main window's title. The files are bank files to
// send (the first one; the window names the others as not used).
struct SStartOptions {
  bool showAll = false;   // -a, --all (or -x)
  bool generic = false;   // -g, --generic (or -x)
  bool rate = false;      // -r, --rate (or -x)
  bool multiple = false;  // -m, --multiple
  wxString summary;       // the set flags' letters, in the order "agrm"
  wxArrayString files;    // the file arguments, as given
};
