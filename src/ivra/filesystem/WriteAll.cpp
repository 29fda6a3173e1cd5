#include "ivra/filesystem/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace Ivra {
namespace FileSystem {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace FileSystem
}  // namespace Ivra
