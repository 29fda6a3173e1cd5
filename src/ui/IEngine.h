#pragma once

#include <wx/string.h>

// Where a drop target hands a dropped bank file: the main window.
//
// No virtual destructor: drop targets hold a reference and never delete
// through it.
class IEngine {
public:
  virtual void IEngine_OnDropBank(const wxString& file) = 0;

protected:
  ~IEngine() = default;
};
