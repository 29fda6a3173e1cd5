#include "connection/ConfigStore.h"

#include <wx/stdpaths.h>

namespace Connection {

std::unique_ptr<wxFileConfig> OpenConfigStore() {
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  auto store = std::make_unique<wxFileConfig>(kAppName, kVendorName, wxEmptyString, wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
  store->DisableAutoSave();
  return store;
}

}  // namespace Connection
