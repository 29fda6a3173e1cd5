#include "ivra/filesystem/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/FileError.h"

namespace Ivra {
namespace FileSystem {

// The toolkit logs most failures of these calls; in the GUI that would be a
// message box of its own, so every helper keeps it quiet (wxLogNull) and
// reports through its result alone.

wxDirTraverserDetailed::wxDirTraverserDetailed(wxArrayString& dirs, wxArrayString& files)
    : m_dirs(dirs), m_files(files) {}

wxDirTraverseResult wxDirTraverserDetailed::OnFile(const wxString& name) {
  m_files.Add(name);
  return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserDetailed::OnDir(const wxString& name) {
  m_dirs.Add(name);
  return wxDIR_CONTINUE;
}

bool Fix_RemoveFile(const wxString& path) {
  wxLogNull quiet;
  return wxRemoveFile(path);
}

bool Fix_RemoveDir(const wxString& path) {
  wxLogNull quiet;
  return wxFileName::Rmdir(path);
}

bool Fix_RenameFile(const wxString& from, const wxString& to) {
  wxLogNull quiet;
  return wxRenameFile(from, to, true);
}

bool Fix_DoesFileExist(const wxString& path) {
  return wxFileName::FileExists(path);
}

bool Fix_DoesDirExist(const wxString& path) {
  if (path.empty()) {
    return false;
  }
  wxString dir = path;
  if (!wxFileName::IsPathSeparator(dir.Last())) {
    dir += wxFileName::GetPathSeparator();
  }
  return wxFileName::DirExists(dir);
}

bool Fix_CreateDir(const wxString& path) {
  if (Fix_DoesDirExist(path)) {
    return true;
  }
  wxString q = path;
  if (!q.empty() && !wxFileName::IsPathSeparator(q.Last())) {
    q += wxFileName::GetPathSeparator();
  }
  wxFileName parent = wxFileName::DirName(q);
  parent.RemoveLastDir();
  if (parent.GetDirCount() > 1 && !Fix_DoesDirExist(parent.GetPath())) {
    Fix_CreateDir(parent.GetPath());
  }
  wxLogNull quiet;
  return wxMkdir(path, 0777);
}

bool Fix_GetFileTimes(const wxString& path, wxDateTime* access, wxDateTime* modification,
                      wxDateTime* creation) {
  wxLogNull quiet;
  return wxFileName(path).GetTimes(access, modification, creation);
}

bool Fix_SetFileTimes(const wxString& path, const wxDateTime* access,
                      const wxDateTime* modification, const wxDateTime* creation) {
  wxLogNull quiet;
  return wxFileName(path).SetTimes(access, modification, creation);
}

wxDateTime Fix_GetModificationTime(const wxString& path) {
  wxLogNull quiet;
  return wxFileName(path).GetModificationTime();
}

void Fix_GetAllDirsAndFiles(const wxString& root, wxArrayString& dirs, wxArrayString& files) {
  wxLogNull quiet;
  wxDir dir;
  if (!Fix_DoesDirExist(root) || !dir.Open(root)) {
    return;
  }
  wxDirTraverserDetailed traverser(dirs, files);
  dir.Traverse(traverser, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
}

namespace {

// Where the walk stands: a folder by its name in its parent and its identity,
// so that the way back up through ".." can be checked to lead where the way
// down came from.
struct SLevel {
  std::string name;
  dev_t device;
  ino_t inode;
};

bool SameFile(const struct stat& a, dev_t device, ino_t inode) {
  return a.st_dev == device && a.st_ino == inode;
}

// Removes every entry of the folder that is not a folder (a link goes as a
// link), in one pass over the listing, and gives the name of one folder in it
// (empty when there is none). False at the first failure.
bool RemoveFilesOf(int folder, std::string& subfolder, int& error) {
  subfolder.clear();
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
  if (listing == nullptr) {
    error = errno;
    if (copy >= 0) {
      ::close(copy);
    }
    return false;
  }
  // A copy of a descriptor shares its position: an earlier listing of the
  // same folder may have read to its end.
  ::rewinddir(listing);
  error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
      continue;
    }
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
      break;
    }
    if (S_ISDIR(info.st_mode)) {
      if (subfolder.empty()) {
        subfolder = name;
      }
    } else if (::unlinkat(folder, name, 0) != 0) {
      error = errno;
      break;
    }
  }
  ::closedir(listing);
  return error == 0;
}

bool Fail(int* out, int error) {
  if (out != nullptr) {
    *out = error;
  }
  return false;
}

}  // namespace

// Depth first with one folder open at a time: down by openat of a name, back
// up by openat of "..", which is checked against the folder it came from.
// Holding a descriptor per level instead would run out of them in a tree
// deeper than the process may open, and a path would outgrow PATH_MAX.
bool RemoveContentsAt(int folder, int* error) {
  struct stat top;
  if (::fstat(folder, &top) != 0) {
    return Fail(error, errno);
  }
  CFileDescriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!current.IsOk()) {
    return Fail(error, errno);
  }
  std::vector<SLevel> levels;
  for (;;) {
    std::string name;
    int failure = 0;
    if (!RemoveFilesOf(current.Get(), name, failure)) {
      return Fail(error, failure);
    }
    if (!name.empty()) {
      struct stat info;
      if (::fstatat(current.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return Fail(error, errno);
      }
      if (!S_ISDIR(info.st_mode)) {
        return Fail(error, kErrorChanged);
      }
      CFileDescriptor below(
          ::openat(current.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      struct stat opened;
      if (!below.IsOk() || ::fstat(below.Get(), &opened) != 0) {
        return Fail(error, errno);
      }
      if (!SameFile(opened, info.st_dev, info.st_ino)) {
        return Fail(error, kErrorChanged);
      }
      levels.push_back({name, info.st_dev, info.st_ino});
      current = std::move(below);
      continue;
    }
    // This folder is empty: back to its parent, which removes it.
    if (levels.empty()) {
      return true;
    }
    const SLevel done = levels.back();
    levels.pop_back();
    const dev_t parentDevice = levels.empty() ? top.st_dev : levels.back().device;
    const ino_t parentInode = levels.empty() ? top.st_ino : levels.back().inode;
    CFileDescriptor parent(
        ::openat(current.Get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat up;
    if (!parent.IsOk() || ::fstat(parent.Get(), &up) != 0) {
      return Fail(error, errno);
    }
    struct stat still;
    if (!SameFile(up, parentDevice, parentInode) ||
        ::fstatat(parent.Get(), done.name.c_str(), &still, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(still, done.device, done.inode)) {
      return Fail(error, kErrorChanged);
    }
    if (::unlinkat(parent.Get(), done.name.c_str(), AT_REMOVEDIR) != 0) {
      return Fail(error, errno);
    }
    current = std::move(parent);
  }
}

bool RemoveTreeAt(int parent, const char* name, int* error) {
  CFileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened;
  if (!folder.IsOk() || ::fstat(folder.Get(), &opened) != 0) {
    return Fail(error, errno);
  }
  if (!RemoveContentsAt(folder.Get(), error)) {
    return false;
  }
  struct stat still;
  if (::fstatat(parent, name, &still, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(still, opened.st_dev, opened.st_ino)) {
    return Fail(error, kErrorChanged);
  }
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0) {
    return Fail(error, errno);
  }
  return true;
}

bool CreatePrivateDir(const wxString& path, int* error) {
  const wxCharBuffer bytes = path.fn_str();
  const std::string full = bytes.data() ? std::string(bytes.data(), bytes.length()) : "";
  auto fail = [&](int reason) {
    if (error) {
      *error = reason;
    }
    return false;
  };
  if (full.empty() || full[0] != '/') {
    return fail(ENOENT);
  }
  // Folder by folder from the root: mkdir makes only the last component, and
  // one that exists must be a folder for the next to go inside it.
  for (size_t end = full.find('/', 1);; end = full.find('/', end + 1)) {
    const std::string prefix = full.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), 0700) != 0 &&
        errno != EEXIST) {
      return fail(errno);
    }
    if (end == std::string::npos) {
      break;
    }
  }
  struct stat info;
  if (::stat(full.c_str(), &info) != 0) {
    return fail(errno);
  }
  if (!S_ISDIR(info.st_mode)) {
    return fail(ENOTDIR);
  }
  return true;
}

bool Fix_RemoveDirRecursive(const wxString& path) {
  if (path.length() < 4) {
    return false;
  }
  // Only the folder's own place is a path; everything below it is reached
  // from descriptors. "link/" would be resolved by the system, hence the
  // trailing separators go first.
  std::string bare(static_cast<const char*>(path.fn_str()));
  while (bare.length() > 1 && bare.back() == '/') {
    bare.pop_back();
  }
  struct stat info;
  if (::lstat(bare.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  // Removing through a link would empty the folder it points to.
  if (S_ISLNK(info.st_mode)) {
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    return true;
  }
  const size_t slash = bare.rfind('/');
  const std::string parentPath = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : bare.substr(0, slash);
  const std::string name = slash == std::string::npos ? bare : bare.substr(slash + 1);
  const CFileDescriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return parent.IsOk() && RemoveTreeAt(parent.Get(), name.c_str());
}

std::string NativePath(const wxString& path) {
  const wxCharBuffer bytes = path.fn_str();
  return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.length() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

int CompareStringLength(const wxString& a, const wxString& b) {
  return static_cast<int>(b.length()) - static_cast<int>(a.length());
}

}  // namespace FileSystem
}  // namespace Ivra
