#include "ivra/filesystem/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/stdpaths.h>

#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/PrintableName.h"

using Ivra::FileSystem::CFileDescriptor;
using Ivra::FileSystem::NativePath;
using Ivra::FileSystem::WithoutTrailingSlashes;

namespace {

constexpr size_t kRandomPart = 6;

// The process id in a work folder's name, or 0 when the name is not one of a
// work folder.
pid_t OwnerProcess(const char* name) {
  const size_t prefix = std::strlen(CTempDir::kPrefix);
  if (std::strncmp(name, CTempDir::kPrefix, prefix) != 0) {
    return 0;
  }
  const char* digits = name + prefix;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(digits, &end, 10);
  if (errno != 0 || end == digits || *digits == '-' || *digits == '+' || pid <= 0 ||
      static_cast<long>(static_cast<pid_t>(pid)) != pid || *end != '-' ||
      std::strlen(end + 1) != kRandomPart) {
    return 0;
  }
  return static_cast<pid_t>(pid);
}

// A process that is gone cannot be told from one of another user that we may
// not signal (EPERM) by anything but ESRCH.
bool IsGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Held by the process that made the folder while it lives, so that a process
// id used again by some other program does not make a leftover look alive,
// nor the reverse. A failure other than "held" (a file system without locks)
// tells nothing, and then the folder counts as in use.
bool IsUnlocked(int folder) {
  return ::flock(folder, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

CTempDir::CTempDir() : CTempDir(GetDefaultBase()) {}

CTempDir::CTempDir(const wxString& base)
    : m_path(), m_ok(false), m_base(base.empty() ? GetDefaultBase() : base) {
  Create();
}

CTempDir::~CTempDir() {
  Remove();
}

void CTempDir::Create() {
  Remove();
  m_ok = false;
  m_path.clear();
  const std::string base = WithoutTrailingSlashes(NativePath(m_base));
  auto fail = [&](int error) {
    m_error = "Unable to create temp dir in " + Ivra::FileSystem::ShortPrintableName(m_base) +
              ": " + Ivra::FileSystem::GetErrorString(error);
  };
  if (base.empty()) {
    fail(ENOENT);
    return;
  }
  RemoveLeftovers(m_base);
  std::string pattern = (base == "/" ? std::string() : base) + "/" + kPrefix +
                        std::to_string(::getpid()) + "-" + std::string(kRandomPart, 'X');
  if (::mkdtemp(pattern.data()) == nullptr) {
    fail(errno);
    return;
  }
  // mkdtemp made it 0700 less the file-creation mask; a mask that takes the
  // owner's bits must not leave a folder nothing can be unpacked into.
  CFileDescriptor folder(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!folder.IsOk() || ::fstat(folder.Get(), &info) != 0 || ::fchmod(folder.Get(), 0700) != 0) {
    const int error = errno;
    ::rmdir(pattern.c_str());
    fail(error);
    return;
  }
  // A file system without locks leaves the process id alone to tell that the
  // folder is in use.
  (void)::flock(folder.Get(), LOCK_EX | LOCK_NB);
  m_folder = std::move(folder);
  m_path = wxString(pattern.c_str(), *wxConvFileName);
  m_ok = true;
  m_error = "Success";
}

bool CTempDir::IsOk() const {
  return m_ok;
}

wxString CTempDir::GetDir() const {
  return m_path;
}

bool CTempDir::Remove() {
  if (!m_folder.IsOk()) {
    return false;
  }
  const std::string path = NativePath(m_path);
  const size_t slash = path.rfind('/');
  const std::string parentPath = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  bool removed = false;
  // The folder is emptied through the descriptor held since it was made, and
  // only that folder is removed from its parent.
  const CFileDescriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat held;
  struct stat named;
  if (parent.IsOk() && ::fstat(m_folder.Get(), &held) == 0 &&
      Ivra::FileSystem::RemoveContentsAt(m_folder.Get()) &&
      ::fstatat(parent.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
    removed = ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) == 0;
  }
  m_folder.Reset();
  m_ok = false;
  return removed;
}

wxString CTempDir::GetErrorString() const {
  return m_ok ? wxString("Success") : m_error;
}

wxString CTempDir::GetDefaultBase() {
  // The desktop makes the runtime folder for this user alone (owner only,
  // mode 0700); one that is not such a folder is not used.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat info;
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0) {
      return wxString(runtime, *wxConvFileName);
    }
  }
  return wxStandardPaths::Get().GetTempDir();
}

void CTempDir::RemoveLeftovers(const wxString& base) {
  const std::string path = WithoutTrailingSlashes(NativePath(base));
  const CFileDescriptor folder(
      path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOk()) {
    return;
  }
  // The names first: the folder is changed while they are dealt with.
  std::vector<std::string> candidates;
  {
    const int copy = ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (listing == nullptr) {
      if (copy >= 0) {
        ::close(copy);
      }
      return;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const pid_t pid = OwnerProcess(entry->d_name);
      if (pid != 0 && pid != ::getpid() && IsGone(pid)) {
        candidates.emplace_back(entry->d_name);
      }
    }
    ::closedir(listing);
  }
  for (const std::string& name : candidates) {
    // Opened without following a link and checked through the descriptor: a
    // link or a folder of someone else planted under such a name is left.
    const CFileDescriptor leftover(
        ::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!leftover.IsOk() || ::fstat(leftover.Get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || !IsUnlocked(leftover.Get())) {
      continue;
    }
    struct stat named;
    if (Ivra::FileSystem::RemoveContentsAt(leftover.Get()) &&
        ::fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
      (void)::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR);
    }
  }
}
