#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace TamvexTest {

// While it lives, writes that would make a file larger than the limit fail
// (EFBIG), as on a full disk, for the whole process.
class CFileSizeLimit {
public:
  explicit CFileSizeLimit(rlim_t bytes) {
    m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~CFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    ::signal(SIGXFSZ, m_oldHandler);
  }
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
  rlimit m_old{};
  void (*m_oldHandler)(int);
};

}  // namespace TamvexTest
