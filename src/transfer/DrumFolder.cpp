/*
 * Builds the bank file names of a backup folder and finds which of them are taken, by testing each
 * possible name instead of listing the folder.
 */
#include "transfer/DrumFolder.h"

#include <sys/stat.h>

#include <wx/filename.h>

wxString CDrumFolder::FileName(unsigned bank) {
  return wxString::Format("Bank %u.%s", bank + 1, kExtension);
}

wxString CDrumFolder::Path(const wxString& folder, unsigned bank) {
  return wxFileName(folder, FileName(bank)).GetFullPath();
}

std::vector<unsigned> CDrumFolder::BanksPresent(const wxString& folder) {
  std::vector<unsigned> banks;
  for (unsigned bank = 0; bank < kBanks; ++bank) {
    if (IsThere(Path(folder, bank))) {
      banks.push_back(bank);
    }
  }
  return banks;
}

bool CDrumFolder::IsThere(const wxString& path) {
  struct stat info;
  // Any failure of lstat counts as not there.
  return ::lstat(path.fn_str(), &info) == 0;
}
