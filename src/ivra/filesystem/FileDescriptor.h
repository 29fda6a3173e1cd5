#pragma once

#include <unistd.h>

namespace Ivra {
namespace FileSystem {

// Owns a POSIX file descriptor: the safe forms of file creation (exclusive,
// never through a symbolic link) need the system calls the toolkit does not
// offer, and every early return must still close what was opened.
class CFileDescriptor {
public:
  CFileDescriptor() = default;
  explicit CFileDescriptor(int fd) : m_fd(fd) {}
  ~CFileDescriptor() { Reset(); }

  CFileDescriptor(const CFileDescriptor&) = delete;
  CFileDescriptor& operator=(const CFileDescriptor&) = delete;
  CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(other.Release()) {}
  CFileDescriptor& operator=(CFileDescriptor&& other) noexcept {
    if (this != &other) {
      Reset(other.Release());
    }
    return *this;
  }

  [[nodiscard]] bool IsOk() const { return m_fd >= 0; }
  [[nodiscard]] int Get() const { return m_fd; }
  // Gives up ownership (for instance to a toolkit stream that closes it).
  [[nodiscard]] int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    m_fd = fd;
  }

private:
  int m_fd = -1;
};

}  // namespace FileSystem
}  // namespace Ivra
