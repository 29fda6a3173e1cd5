#include "connection/ConfigStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/FileError.h"

namespace Connection {

namespace {

constexpr long kStyle = wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE;
// A settings file is a few lines; anything far larger is no file of ours.
constexpr off_t kMaxSettingsSize = 1 << 20;

// The toolkit's complaints while a settings text is read: its log's errors
// and warnings, and its assertions, each kept instead of shown. Only one
// watch at a time, on the main event loop.
class CParseWatch final : public wxLog {
public:
  CParseWatch() : m_oldLog(wxLog::SetActiveTarget(this)), m_oldAssert(wxSetAssertHandler(OnAssert)) {
    s_current = this;
  }
  ~CParseWatch() override {
    s_current = nullptr;
    wxSetAssertHandler(m_oldAssert);
    wxLog::SetActiveTarget(m_oldLog);
  }
  CParseWatch(const CParseWatch&) = delete;
  CParseWatch& operator=(const CParseWatch&) = delete;

  [[nodiscard]] bool Complained() const { return !m_first.empty(); }
  [[nodiscard]] const wxString& First() const { return m_first; }

protected:
  // The parser's words name its own state, not the line: the user gets a
  // sentence of ours.
  void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Warning) {
      Keep();
    }
  }

private:
  static void OnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {
    if (s_current) {
      s_current->Keep();
    }
  }
  void Keep() { m_first = "it has a line that is no setting"; }

  static CParseWatch* s_current;
  wxLog* m_oldLog;
  wxAssertHandler_t m_oldAssert;
  wxString m_first;
};

CParseWatch* CParseWatch::s_current = nullptr;

enum class ERead { kAbsent, kRead, kUnreadable };

// Whether the per-user file is there and one the store may read: a regular
// file of a settings file's size (opened without waiting on whatever is
// there, a FIFO say, which the store's own open would wait on for good).
ERead ReadSettings(const wxString& file, wxString* reason) {
  const Ivra::FileSystem::CFileDescriptor fd(
      ::open(file.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.IsOk()) {
    if (errno == ENOENT) {
      return ERead::kAbsent;
    }
    *reason = Ivra::FileSystem::GetErrorString(errno);
    return ERead::kUnreadable;
  }
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    *reason = "it is no regular file";
    return ERead::kUnreadable;
  }
  if (info.st_size > kMaxSettingsSize) {
    *reason = "it is far too large for a settings file";
    return ERead::kUnreadable;
  }
  return ERead::kRead;
}

// Moves file out of the way under the first free name of its own beside it;
// the name it got, or empty when it could not be moved.
wxString SetAside(const wxString& file) {
  for (unsigned n = 1; n < 100; ++n) {
    const wxString aside = file + ".broken" + (n == 1 ? wxString() : wxString::Format("-%u", n));
    struct stat info;
    if (::lstat(aside.fn_str(), &info) == 0 || errno != ENOENT) {
      continue;
    }
    return ::rename(file.fn_str(), aside.fn_str()) == 0 ? aside : wxString();
  }
  return wxString();
}

}  // namespace

bool CheckSettingsFile(const wxString& file, wxString* reason) {
  CParseWatch watch;
  {
    // The store's own way of reading its file, on that file, and no other:
    // what it takes here it takes when the application opens it.
    wxFileConfig store(kAppName, kVendorName, file, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                       wxConvAuto());
    store.DisableAutoSave();
  }
  if (watch.Complained() && reason) {
    *reason = watch.First();
  }
  return !watch.Complained();
}

std::unique_ptr<wxFileConfig> OpenConfigStore(Ivra::FileSystem::EConfigAccess access,
                                              wxString* problem) {
  if (problem) {
    problem->clear();
  }
  wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
  const wxString file = wxFileConfig::GetLocalFileName(kAppName, kStyle);
  wxString reason;
  const ERead read = ReadSettings(file, &reason);
  if (read == ERead::kAbsent || (read == ERead::kRead && CheckSettingsFile(file, &reason))) {
    return Ivra::FileSystem::OpenConfigStore(kAppName, kVendorName, access);
  }
  // The settings start from their defaults: an empty store, which the
  // application writes anew as the user chooses again.
  wxString said = "The settings file " + file + " could not be read: " + reason + ".";
  if (access == Ivra::FileSystem::EConfigAccess::kReadWrite) {
    const wxString aside = SetAside(file);
    said += aside.empty() ? wxString(" It could not be set aside either;")
                          : " It was set aside as " + wxFileName(aside).GetFullName() + ";";
  } else {
    said += " For now";
  }
  said += " the settings start from their defaults.";
  if (problem) {
    *problem = said;
  }
  if (access == Ivra::FileSystem::EConfigAccess::kReadWrite && wxFileName::FileExists(file)) {
    // Still there: a store that wrote it would lose it; this one reads
    // nothing and writes nothing.
    wxMemoryInputStream none("", 0);
    return std::make_unique<wxFileConfig>(none, wxConvAuto());
  }
  if (access == Ivra::FileSystem::EConfigAccess::kReadOnly) {
    wxMemoryInputStream none("", 0);
    auto store = std::make_unique<wxFileConfig>(none, wxConvAuto());
    store->DisableAutoSave();
    return store;
  }
  return Ivra::FileSystem::OpenConfigStore(kAppName, kVendorName, access);
}

}  // namespace Connection
