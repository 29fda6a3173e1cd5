/*
 * Decides names by their text alone; only ReplacesAFile looks at the disk.
 */
#include "connection/BankFile.h"

#include <wx/filename.h>

#include "ivra/filesystem/FileSystem.h"

namespace Connection {

wxString WithExtension(const wxString& file, const wxString& extension) {
  // A name that already fits comes back unchanged, so applying the rule twice adds nothing; a bare
  // "mybank" gets the extension.
  if (wxFileName(file).GetExt() == extension) {
    return file;
  }
  return file + "." + extension;
}

wxString WithBankExtension(const wxString& file) {
  return WithExtension(file, kBankExtension);
}

bool ReplacesAFile(const wxString& file) {
  return Ivra::FileSystem::Fix_DoesFileExist(file);
}

wxString AlreadyExistsText(const wxString& file) {
  return "\"" + wxFileName(file).GetFullName() + "\" already exists.";
}

}  // namespace Connection
