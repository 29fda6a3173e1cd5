#include "ivra/filesystem/ConfigStore.h"

#include <string>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include "ivra/filesystem/AtomicWrite.h"
#include "ivra/filesystem/FileError.h"

namespace Ivra {
namespace FileSystem {

namespace {

constexpr long kStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE;

// The toolkit's store, written our way. It has no public word on whether it
// changed, so the writes say it here; a write of the value already stored is
// no change. The toolkit's own Flush replaces the file by removing it before
// the rename, so it never runs: saving the lines into memory also clears its
// own changed mark, and its destructor then finds nothing to write.
class CAtomicFileConfig final : public wxFileConfig {
public:
  CAtomicFileConfig(const wxString& appName, const wxString& vendorName)
      : wxFileConfig(appName, vendorName, wxEmptyString, wxEmptyString, kStyle, wxConvAuto()),
        m_file(GetLocalFileName(appName, kStyle)) {
    // Every change reaches the file through Flush below, never through the
    // toolkit's own.
    DisableAutoSave();
  }

  ~CAtomicFileConfig() override { Flush(); }

  bool Flush(bool = false) override {
    if (!m_changed) {
      return true;
    }
    wxMemoryOutputStream lines;
    if (!Save(lines)) {
      return false;
    }
    const size_t size = lines.GetLength();
    std::string content(size, '\0');
    lines.CopyTo(content.data(), size);
    int error = 0;
    if (!WriteFileAtomically(m_file, content, 0600, &error)) {
      wxLogError("Unable to write the settings to %s: %s", m_file, GetErrorString(error));
      return false;
    }
    m_changed = false;
    return true;
  }

  bool RenameEntry(const wxString& oldName, const wxString& newName) override {
    return Changed(wxFileConfig::RenameEntry(oldName, newName));
  }
  bool RenameGroup(const wxString& oldName, const wxString& newName) override {
    return Changed(wxFileConfig::RenameGroup(oldName, newName));
  }
  bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override {
    return Changed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
  }
  bool DeleteGroup(const wxString& key) override { return Changed(wxFileConfig::DeleteGroup(key)); }
  bool DeleteAll() override { return Changed(wxFileConfig::DeleteAll()); }

protected:
  bool DoWriteString(const wxString& key, const wxString& value) override {
    wxString old;
    if (wxFileConfig::DoReadString(key, &old) && old == value) {
      return true;
    }
    return Changed(wxFileConfig::DoWriteString(key, value));
  }
  bool DoWriteLong(const wxString& key, long value) override {
    return DoWriteString(key, wxString::Format("%ld", value));
  }

private:
  bool Changed(bool done) {
    m_changed = m_changed || done;
    return done;
  }

  wxString m_file;
  bool m_changed = false;
};

}  // namespace

std::unique_ptr<wxFileConfig> OpenConfigStore(const wxString& appName, const wxString& vendorName,
                                              EConfigAccess access) {
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  if (access == EConfigAccess::kReadOnly) {
    auto store = std::make_unique<wxFileConfig>(appName, vendorName, wxEmptyString, wxEmptyString,
                                                kStyle, wxConvAuto());
    store->DisableAutoSave();
    return store;
  }
  // The file is written beside itself and gives up when the folder is
  // missing, as it is for a fresh account, so the folder is made here (0700,
  // as the XDG base directory rules ask).
  const wxString configDir = wxStandardPaths::Get().GetUserConfigDir();
  if (!wxFileName::DirExists(configDir)) {
    wxFileName::Mkdir(configDir, 0700, wxPATH_MKDIR_FULL);
  }
  return std::make_unique<CAtomicFileConfig>(appName, vendorName);
}

}  // namespace FileSystem
}  // namespace Ivra
