#include "ivra/filesystem/AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <wx/filename.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/WriteAll.h"

namespace Ivra {
namespace FileSystem {

namespace {

bool Fail(int* error, int value) {
  if (error) {
    *error = value;
  }
  return false;
}

// So that the rename survives a crash too.
void SyncFolderOf(const std::string& path) {
  // The slash is kept, so "/a" gives "/" rather than an empty name.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const CFileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.IsOk()) {
    ::fsync(fd.Get());
  }
}

}  // namespace

bool WriteFileAtomically(const wxString& path, const std::string& content, unsigned mode,
                         int* error) {
  const std::string target(static_cast<const char*>(path.fn_str()));
  if (target.empty()) {
    return Fail(error, ENOENT);
  }
  struct stat old;
  if (::stat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      return Fail(error, EISDIR);
    }
    mode = old.st_mode & 07777;
  }
  // Beside the target, so that the rename stays on one file system.
  std::string temporary = target + ".XXXXXX";
  CFileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.IsOk()) {
    return Fail(error, errno);
  }
  int failure = 0;
  // mkostemp creates the file with mode 0600, and fchmod, unlike open, ignores the umask.
  if (::fchmod(fd.Get(), static_cast<mode_t>(mode)) != 0 || !WriteAll(fd.Get(), content) ||
      ::fsync(fd.Get()) != 0) {
    failure = errno;
  }
  // Released first so that close runs exactly once and its error is seen; the destructor would
  // drop it.
  const int descriptor = fd.Release();
  if (::close(descriptor) != 0 && failure == 0) {
    failure = errno;
  }
  if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return Fail(error, failure);
  }
  SyncFolderOf(target);
  return true;
}

}  // namespace FileSystem
}  // namespace Ivra
