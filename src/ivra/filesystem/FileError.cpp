#include "ivra/filesystem/FileError.h"

#include <cerrno>
#include <cstring>

namespace Ivra {
namespace FileSystem {

// Fixed words for the failures a user can do something about; the system's
// own text only for the rest, so that a message reads the same whatever the
// C library's wording.
wxString GetErrorString(int error) {
  switch (error) {
    case 0:
      return "Success";
    case kErrorNotRegularFile:
      return "Not a regular file";
    case kErrorChanged:
      return "Changed while in use";
    case ENOENT:
      return "No such file or folder";
    case ENOTDIR:
      return "Not a folder";
    case EACCES:
    case EPERM:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EFBIG:
      return "File size limit reached";
    case ENAMETOOLONG:
      return "Name too long";
    case EROFS:
      return "Read-only file system";
    case EISDIR:
      return "Is a folder";
    // Every open of ours refuses to follow a link where it could lead
    // elsewhere, and that is how the system reports it.
    case ELOOP:
      return "Is a symbolic link";
    case EEXIST:
      return "Already exists";
    case EIO:
      return "Input/output error";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case ENOMEM:
      return "Out of memory";
    default:
      return wxString(std::strerror(error));
  }
}

}  // namespace FileSystem
}  // namespace Ivra
