#include "ivra/filesystem/TempDir.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/FileSystem.h"

namespace {

enum class EKind { kMissing, kOwnFolder, kForeign };

// lstat: a planted link must read as a link, not as the folder it points to.
EKind Examine(const wxString& path) {
  struct stat info;
  if (::lstat(path.fn_str(), &info) != 0) {
    return errno == ENOENT ? EKind::kMissing : EKind::kForeign;
  }
  if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
    return EKind::kOwnFolder;
  }
  return EKind::kForeign;
}

// mkdir fails if anything appeared under the name since it was examined; the
// folder is then opened without following a link and checked once more, and
// its mode is set whatever the file-creation mask took away.
bool MakePrivateFolder(const wxString& path) {
  if (::mkdir(path.fn_str(), 0700) != 0) {
    return false;
  }
  Ivra::FileSystem::CFileDescriptor folder(
      ::open(path.fn_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.IsOk()) {
    return false;
  }
  struct stat info;
  return ::fstat(folder.Get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         ::fchmod(folder.Get(), 0700) == 0;
}

}  // namespace

CTempDir::CTempDir(const wxString& base) : m_base(base), m_path(), m_ok(false) {
  Create();
}

CTempDir::~CTempDir() {
  Remove();
}

void CTempDir::Create() {
  m_ok = false;
  wxString base = m_base.empty() ? wxStandardPaths::Get().GetTempDir() : m_base;
  if (base.empty() || !wxFileName::IsPathSeparator(base.Last())) {
    base += wxFileName::GetPathSeparator();
  }
  m_path = base + ".bank_in_progress-" +
           wxString::Format("%lu", static_cast<unsigned long>(::geteuid()));
  if (Examine(m_path) == EKind::kForeign) {
    return;
  }
  // Whatever an earlier transfer left behind goes, so every transfer starts
  // with an empty folder; if it cannot go, the folder is not used.
  Remove();
  if (Examine(m_path) != EKind::kMissing) {
    return;
  }
  m_ok = MakePrivateFolder(m_path);
}

bool CTempDir::IsOk() const {
  return m_ok;
}

wxString CTempDir::GetDir() const {
  return m_path;
}

bool CTempDir::Remove() {
  if (Examine(m_path) != EKind::kOwnFolder) {
    return false;
  }
  return Ivra::FileSystem::Fix_RemoveDirRecursive(m_path);
}
