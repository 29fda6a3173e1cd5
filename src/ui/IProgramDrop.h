#pragma once

#include "ui/ProgramDataObject.h"

// Where a bank view's drop target hands a program dropped on one of its
// rows: the Library window, which knows every view.
//
// No virtual destructor: drop targets hold a reference and never delete
// through it.
class IProgramDrop {
public:
  // The program of from was dropped onto location of view. True when it
  // was taken (copied, moved or swapped).
  virtual bool IProgramDrop_OnDrop(const CProgramDataObject::SRef& from, int view,
                                   unsigned location) = 0;

protected:
  ~IProgramDrop() = default;
};
