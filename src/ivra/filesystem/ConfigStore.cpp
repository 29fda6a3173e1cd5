#include "ivra/filesystem/ConfigStore.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace Ivra {
namespace FileSystem {

std::unique_ptr<wxFileConfig> OpenConfigStore(const wxString& appName, const wxString& vendorName,
                                              EConfigAccess access) {
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  if (access == EConfigAccess::kReadWrite) {
    // The toolkit writes the file through a temporary file beside it and
    // gives up when the folder is missing, as it is for a fresh account, so
    // the folder is made here (0700, as the XDG base directory rules ask).
    const wxString configDir = wxStandardPaths::Get().GetUserConfigDir();
    if (!wxFileName::DirExists(configDir)) {
      wxFileName::Mkdir(configDir, 0700, wxPATH_MKDIR_FULL);
    }
  }
  auto store = std::make_unique<wxFileConfig>(appName, vendorName, wxEmptyString, wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                                              wxConvAuto());
  if (access == EConfigAccess::kReadOnly) {
    store->DisableAutoSave();
  }
  return store;
}

}  // namespace FileSystem
}  // namespace Ivra
