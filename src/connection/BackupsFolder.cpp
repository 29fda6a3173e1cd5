#include "connection/BackupsFolder.h"

#include <cstdlib>

#include <wx/filename.h>
#include <wx/utils.h>

#include "connection/ConfigStore.h"

namespace Connection {

wxString GetBackupsFolder() {
  // XDG: a relative path in the variable is invalid and is ignored.
  wxString data;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    data = wxString(xdg, *wxConvFileName);
  } else {
    data = wxGetHomeDir() + "/.local/share";
  }
  wxFileName folder = wxFileName::DirName(data);
  folder.AppendDir(kAppName);
  folder.AppendDir("Backups");
  return folder.GetPath();
}

}  // namespace Connection
