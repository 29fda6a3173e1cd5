/*
 * Walks a folder tree with wxDir, appending to files without clearing it first.
 */
#include "transfer/FolderFiles.h"

#include <wx/dir.h>

namespace Queue {

void ListFolderFiles(const wxString& folder, wxArrayString& files) {
  wxDir::GetAllFiles(folder, &files, "*.*", wxDIR_FILES | wxDIR_DIRS | wxDIR_NO_FOLLOW);
}

}  // namespace Queue
