/*
 * Builds one-line error sentences from where an archive operation failed, the names involved and
 * the system's reason. Both archive methods choose the wording by failure.where; a place without
 * wording of its own leaves the switch for a closing sentence about the bank file itself. No state
 * is kept between calls.
 */
#include "transfer/FileTexts.h"

#include <wx/filename.h>

#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/PrintableName.h"

namespace {

wxString Reason(int error) {
  return Ivra::FileSystem::GetErrorString(error);
}

}  // namespace

// Enough for any bank file path a user picks; an entry name of thousands of
// characters (refused for it) would otherwise fill the screen.
wxString CFileTexts::Name(const wxString& name) {
  return Ivra::FileSystem::ShortPrintableName(name);
}

wxString CFileTexts::UnZipFailure(const wxString& bankFile, const wxString& folder,
                                  const Ivra::Zip::CArchive::SFailure& failure) {
  using Ivra::Zip::CArchive;
  // Corrupt content gets a fixed reason, and failure.error is not shown for it.
  switch (failure.where) {
    case CArchive::kArchiveContent:
      return "Unable to read bank file " + Name(bankFile) + ": Bank archive seems corrupt";
    case CArchive::kFolderEntry:
    case CArchive::kArchiveFolder:
      // Without an entry no single file is to blame, so the text names just the folder.
      if (failure.entry.empty()) {
        return "Unable to unpack into " + Name(folder) + ": " + Reason(failure.error);
      }
      return "Unable to unpack " + Name(failure.entry) + " into " + Name(folder) + ": " +
             Reason(failure.error);
    case CArchive::kArchiveFile:
    case CArchive::kNoFailure:
      break;
  }
  return "Unable to read bank file " + Name(bankFile) + ": " + Reason(failure.error);
}

wxString CFileTexts::NoProgramFiles(const wxString& bankFile) {
  return "Unable to read bank file " + Name(bankFile) + ": No files in archive";
}

wxString CFileTexts::ZipFailure(const wxString& bankFile, const wxString& folder,
                                const Ivra::Zip::CArchive::SFailure& failure) {
  using Ivra::Zip::CArchive;
  switch (failure.where) {
    case CArchive::kArchiveFolder: {
      // The folder to name is the one that receives the bank file; the folder parameter is the
      // source of the programs. A bare "Bank 3.tvx_bank" has an empty path, shown as "."; "/a/Bank
      // 3.tvx_bank" gives "/a".
      wxString where = wxFileName(bankFile).GetPath();
      if (where.empty()) {
        where = ".";
      }
      return "Unable to write to folder " + Name(where) + ": " + Reason(failure.error);
    }
    // The one case that uses folder, which CFolderZip::CheckTarget passes empty.
    case CArchive::kFolderEntry:
      return "Unable to read " + Name(failure.entry) + " from " + Name(folder) + ": " +
             Reason(failure.error);
    case CArchive::kArchiveFile:
    case CArchive::kArchiveContent:
    case CArchive::kNoFailure:
      break;
  }
  return "Unable to create archive " + Name(bankFile) + ": " + Reason(failure.error);
}

wxString CFileTexts::ProgramFileFailure(const wxString& entry, File::EResult result) {
  return "Unable to open file " + Name(entry) + ": " + File::GetErrorString(result);
}
