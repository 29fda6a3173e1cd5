#pragma once

#include <wx/string.h>

// The start-up options. They set flags that nothing acts on yet; their one
// visible effect is the option summary in the main window's title.
class CCmdLine {
public:
  struct SConfig {
    bool showAll = false;   // -a, --all (or -x)
    bool generic = false;   // -g, --generic (or -x)
    bool rate = false;      // -r, --rate (or -x)
    bool multiple = false;  // -m, --multiple
    wxString summary;       // the set flags' letters, in the order "agrm"
  };

  // Neither is owned: the application passes its own copy of the arguments.
  CCmdLine(int argc, char** argv);

  // Parses the arguments into config. Arguments that do not fit the option
  // table make the parser report them with its usage text; start-up goes on
  // with whatever it recognised.
  void Parse(SConfig* config);

private:
  int m_argc;
  char** m_argv;
};
