#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ScratchDir.h"

namespace TamvexTest {

// A folder of its own as the system's temporary folder for one test, so that
// tests running side by side never share the transfer's work folder.
class CPrivateTempDir {
public:
  CPrivateTempDir() {
    std::filesystem::create_directories(m_root.Path() / "tmp");
    const char* old = std::getenv("TMPDIR");
    m_hadOld = old != nullptr;
    if (m_hadOld) {
      m_old = old;
    }
    ::setenv("TMPDIR", (m_root.Path() / "tmp").c_str(), 1);
  }
  ~CPrivateTempDir() {
    if (m_hadOld) {
      ::setenv("TMPDIR", m_old.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  CPrivateTempDir(const CPrivateTempDir&) = delete;
  CPrivateTempDir& operator=(const CPrivateTempDir&) = delete;

  std::filesystem::path Tmp() const { return m_root.Path() / "tmp"; }
  // The work folder of a transfer.
  std::filesystem::path WorkFolder() const {
    return Tmp() / (".bank_in_progress-" + std::to_string(::geteuid()));
  }

private:
  CScratchDir m_root;
  bool m_hadOld = false;
  std::string m_old;
};

}  // namespace TamvexTest
