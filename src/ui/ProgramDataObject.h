#pragma once

#include <wx/dataobj.h>

// A program dragged out of a bank view: which view of which Library window
// and which location. It is only a reference, good inside the process that
// made it: a drop in another process (another copy of the program, another
// application) finds a process id that is not its own and is refused.
class CProgramDataObject : public wxCustomDataObject {
public:
  struct SRef {
    unsigned long process = 0;
    int view = -1;
    unsigned location = 0;
  };

  // The format's name on the clipboard and in drags.
  static constexpr const char* kFormatName = "application/x-tamvex-program";

  CProgramDataObject();
  explicit CProgramDataObject(int view, unsigned location);

  // The reference held, when it is one of this process; false otherwise.
  [[nodiscard]] bool GetRef(SRef* ref) const;
  // A reference from this process.
  [[nodiscard]] static SRef MakeRef(int view, unsigned location);
};
