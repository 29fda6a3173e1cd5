#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

// What the main window needs of the application that made it: its name, the
// smallest window size, and what it keeps in its store (the choices of the
// bank dialogs, the safety-copy choice). The
// application object implements it and hands itself to the window.
//
// No virtual destructor: the window holds a reference and never deletes
// through it.
class IAppContext {
public:
  virtual wxString IAppContext_GetName() const = 0;
  virtual wxSize IAppContext_GetMinSize() const = 0;
  // "WorkingDir", the folder last used in the bank dialogs; empty when absent.
  virtual wxString IAppContext_LoadWorkingDir() = 0;
  // Kept in the store, which goes to disk at once.
  virtual void IAppContext_SaveWorkingDir(const wxString& dir) = 0;
  // The bank last chosen in a bank dialog (0 is Bank 1); 0 when absent.
  virtual int IAppContext_LoadBank() = 0;
  // Kept in the store, which goes to disk at once.
  virtual void IAppContext_SaveBank(int bank) = 0;
  // "SafetyCopy": whether a send makes a safety copy of the bank first; on
  // when absent.
  virtual bool IAppContext_LoadSafetyCopy() = 0;
  virtual void IAppContext_SaveSafetyCopy(bool on) = 0;

protected:
  ~IAppContext() = default;
};
