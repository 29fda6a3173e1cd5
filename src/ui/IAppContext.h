#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

// What the main window needs of the application that made it: its name, the
// smallest window size, and the choices of the bank dialogs kept in its store. The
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

protected:
  ~IAppContext() = default;
};
