/*
 * Checks the folder, unpacks into it and lists the result, stopping with a result text at the
 * first step that fails.
 */
#include "transfer/FolderUnzip.h"

#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/Archive.h"
#include "transfer/Dummy.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderFiles.h"

namespace Queue {

CFolderUnzip::CFolderUnzip(const wxString& bankFile, const wxString& folder)
    : m_bankFile(bankFile), m_folder(folder) {}

EResult CFolderUnzip::Execute() {
  if (!Ivra::FileSystem::Fix_DoesDirExist(m_folder)) {
    SetResultString("Destination folder does not exist");
    return Error;
  }
  Ivra::Zip::CArchive archive(m_bankFile, s_dummyProgress);
  if (archive.UnZip(m_folder) != 0) {
    SetResultString(CFileTexts::UnZipFailure(m_bankFile, m_folder, archive.GetFailure()));
    return Error;
  }
  // ListFolderFiles appends, so a second Execute would otherwise keep the old paths.
  m_files.Clear();
  // This lists the folder, not the archive: files already there count too.
  ListFolderFiles(m_folder, m_files);
  if (m_files.IsEmpty()) {
    SetResultString(CFileTexts::NoProgramFiles(m_bankFile));
    return Error;
  }
  return Success;
}

}  // namespace Queue
