#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

namespace Queue {

// Every file below folder whose name contains a dot, hidden files and folders
// left out, as full paths in the order of the folder walk. Links are not
// followed.
void ListFolderFiles(const wxString& folder, wxArrayString& files);

}  // namespace Queue
