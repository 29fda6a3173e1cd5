/*
 * Packs one work folder per bank into that bank's file in the target folder, in bank order, and
 * records in the result what became of each bank. The first failure ends the run, and files
 * already written or removed stay so.
 */
#include "transfer/DrumSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/arrstr.h>

#include "ivra/filesystem/FileError.h"
#include "ivra/zip/Archive.h"
#include "transfer/DrumFolder.h"
#include "transfer/Dummy.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderFiles.h"

namespace Queue {

CDrumSave::CDrumSave(const std::vector<wxString>& folders, const wxString& folder, bool replace,
                     SResult& result)
    : m_folders(folders), m_folder(folder), m_replace(replace), m_result(result) {}

EResult CDrumSave::Execute() {
  // The position in the list is the bank number: the folder at index 2 becomes Bank 3.
  for (unsigned bank = 0; bank < m_folders.size(); ++bank) {
    const wxString target = CDrumFolder::Path(m_folder, bank);
    wxArrayString files;
    ListFolderFiles(m_folders[bank], files);
    if (files.IsEmpty()) {
      m_result.empty.push_back(bank);
      // Only a file or a link of the name: anything else there was no bank
      // file of a backup.
      struct stat info;
      const wxCharBuffer path = target.fn_str();
      // With replace set, a file left from an earlier backup would make this empty bank look as if
      // it held programs. Being lstat and unlink, these act on a link itself, never on its target.
      if (m_replace && ::lstat(path, &info) == 0 &&
          (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
        if (::unlink(path) != 0) {
          SetResultString("Unable to remove " + CFileTexts::Name(target) + ": " +
                          Ivra::FileSystem::GetErrorString(errno));
          return Error;
        }
        m_result.removed.push_back(bank);
      }
      continue;
    }
    Ivra::Zip::CArchive archive(target, s_dummyProgress);
    archive.SetReplace(m_replace);
    if (archive.Zip(files, m_folders[bank]) != 0) {
      SetResultString(CFileTexts::ZipFailure(target, m_folders[bank], archive.GetFailure()));
      return Error;
    }
    m_result.saved.push_back(bank);
  }
  return Success;
}

}  // namespace Queue
