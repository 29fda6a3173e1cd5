#include "transfer/FolderZip.h"

#include <wx/arrstr.h>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/Archive.h"
#include "transfer/Dummy.h"
#include "transfer/FolderFiles.h"

namespace Queue {

CFolderZip::CFolderZip(const wxString& folder, const wxString& bankFile)
    : m_folder(folder), m_bankFile(bankFile) {}

EResult CFolderZip::Execute() {
  if (!Ivra::FileSystem::Fix_DoesDirExist(m_folder)) {
    SetResultString("Source folder does not exist");
    return Error;
  }
  wxArrayString files;
  ListFolderFiles(m_folder, files);
  if (files.IsEmpty()) {
    SetResultString("Bank does not contain any files");
    return Error;
  }
  if (Ivra::Zip::CArchive(m_bankFile, s_dummyProgress).Zip(files, m_folder) != 0) {
    SetResultString("Unable to create archive");
    return Error;
  }
  return Success;
}

}  // namespace Queue
