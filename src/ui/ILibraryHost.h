#pragma once

#include <functional>

#include <wx/string.h>

// What the Library window needs of the main window: whether the drum can
// give a bank now, a Get Bank run into a file of the library's own, with the
// main window's progress, status line and Cancel, and the bank file the main
// window's own Get Bank wrote last.
//
// No virtual destructor: the window holds a reference and never deletes
// through it.
class ILibraryHost {
public:
  // The drum is connected and no transfer runs.
  [[nodiscard]] virtual bool ILibraryHost_CanFetch() const = 0;
  // Starts Get Bank of bank (0 is Bank 1) into file, which must not exist;
  // done runs on the main event loop once the run has ended, whatever its
  // outcome (the file is there only when it worked). False, and done is
  // never run, when no run could start.
  virtual bool ILibraryHost_FetchBank(unsigned bank, const wxString& file,
                                      std::function<void()> done) = 0;
  // Get Program of location of bank (both 0-based) into file, which must not
  // exist, as FetchBank.
  virtual bool ILibraryHost_FetchProgram(unsigned bank, unsigned location, const wxString& file,
                                         std::function<void()> done) = 0;
  // Send Program: the program for location from of the bank file file into
  // location of bank, after a safety copy of that location when safetyCopy
  // is set; done as for FetchBank.
  virtual bool ILibraryHost_SendProgram(const wxString& file, unsigned from, unsigned bank,
                                        unsigned location, bool safetyCopy,
                                        std::function<void()> done) = 0;
  // The bank file the main window's Get Bank wrote last in this session;
  // empty when none.
  [[nodiscard]] virtual wxString ILibraryHost_GetLastFetched() const = 0;

protected:
  ~ILibraryHost() = default;
};
