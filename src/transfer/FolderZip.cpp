#include "transfer/FolderZip.h"

#include <wx/arrstr.h>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/Archive.h"
#include "transfer/Dummy.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderFiles.h"

namespace Queue {

CFolderZip::CFolderZip(const wxString& folder, const wxString& bankFile, bool replace)
    : m_folder(folder), m_bankFile(bankFile), m_replace(replace) {}

EResult CFolderZip::Execute() {
  if (!Ivra::FileSystem::Fix_DoesDirExist(m_folder)) {
    SetResultString("Source folder does not exist");
    return Error;
  }
  wxArrayString files;
  ListFolderFiles(m_folder, files);
  if (files.IsEmpty()) {
    SetResultString(m_emptyText);
    return Error;
  }
  Ivra::Zip::CArchive archive(m_bankFile, s_dummyProgress);
  archive.SetReplace(m_replace);
  if (archive.Zip(files, m_folder) != 0) {
    SetResultString(CFileTexts::ZipFailure(m_bankFile, m_folder, archive.GetFailure()));
    return Error;
  }
  return Success;
}

bool CFolderZip::CheckTarget(const wxString& bankFile, bool replace, wxString& text) {
  Ivra::Zip::CArchive archive(bankFile, s_dummyProgress);
  archive.SetReplace(replace);
  if (archive.CheckWritable()) {
    text = "Success";
    return true;
  }
  text = CFileTexts::ZipFailure(bankFile, wxString(), archive.GetFailure());
  return false;
}

}  // namespace Queue
