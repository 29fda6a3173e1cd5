/*
 * Loads a bank file, then records its programs under the file and, when a drum is given, under the
 * drum's bank, with one commit covering both.
 */
#include "library/Keeper.h"

#include "library/Bank.h"

namespace Library {

bool CKeeper::KeepBankFile(const wxString& bankFile, const SDrum* drum, wxString* error,
                           const wxString& workFolderBase, const wxString& libraryPath,
                           std::time_t when) {
  CBank bank;
  if (!bank.Load(bankFile, workFolderBase)) {
    *error = bank.GetErrorString();
    return false;
  }
  // Opened after the load, so a refused bank file leaves the library unopened.
  CProgramLibrary library;
  if (!library.Open(libraryPath, CProgramLibrary::EAccess::kReadWrite) || !library.Begin() ||
      !library.Record(bank, CProgramLibrary::SPlace::File(bankFile), when)) {
    *error = library.GetErrorString();
    return false;
  }
  if (drum) {
    const CProgramLibrary::SPlace place = CProgramLibrary::SPlace::Drum(drum->bank, drum->software);
    bool ok = true;
    if (drum->location < 0) {
      ok = library.Record(bank, place, when);
    } else {
      const unsigned location = static_cast<unsigned>(drum->location);
      ProgramPtr program = bank.Get(location);
      // A lone program at 3 in the file but sent to 7 is missed by Get(7); the scan finds it at 3,
      // and it is recorded at 7.
      for (unsigned at = 0; !program && bank.GetProgramCount() == 1 && at < CBank::kLocations;
           ++at) {
        program = bank.Get(at);
      }
      // Finding no program counts as success, so the file's own record is still committed.
      ok = !program || library.Record(*program, location, place, when);
    }
    if (!ok) {
      *error = library.GetErrorString();
      return false;
    }
  }
  if (!library.Commit()) {
    *error = library.GetErrorString();
    return false;
  }
  return true;
}

}  // namespace Library
