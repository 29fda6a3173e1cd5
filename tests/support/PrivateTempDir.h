#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ivra/filesystem/TempDir.h"
#include "support/ScratchDir.h"

namespace TamvexTest {

// What a run that crashed leaves in base: its work folder, named for a
// process that has ended (a child started and waited for), with a program
// file in a folder below it. Returns the folder.
inline std::filesystem::path PlantLeftover(const std::filesystem::path& base) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::filesystem::path folder =
      base / (std::string(CTempDir::kPrefix) + std::to_string(pid) + "-Crash1");
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "sub" / "Program 000.tvxp") << "left behind";
  return folder;
}

// Folders of its own as the system's temporary folder ($TMPDIR) and as the
// runtime folder ($XDG_RUNTIME_DIR, private as a desktop makes it) for one
// test, so that tests running side by side never see each other's work
// folders. Both variables are put back at the end.
class CPrivateTempDir {
public:
  CPrivateTempDir() {
    std::filesystem::create_directories(Tmp());
    std::filesystem::create_directories(Runtime());
    ::chmod(Runtime().c_str(), 0700);
    Save("TMPDIR", m_tmpdir);
    Save("XDG_RUNTIME_DIR", m_runtime);
    ::setenv("TMPDIR", Tmp().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  }
  ~CPrivateTempDir() {
    Restore("TMPDIR", m_tmpdir);
    Restore("XDG_RUNTIME_DIR", m_runtime);
  }
  CPrivateTempDir(const CPrivateTempDir&) = delete;
  CPrivateTempDir& operator=(const CPrivateTempDir&) = delete;

  std::filesystem::path Tmp() const { return m_root.Path() / "tmp"; }
  std::filesystem::path Runtime() const { return m_root.Path() / "run"; }
  // Where the transfers make their work folders.
  std::filesystem::path Base() const { return Runtime(); }
  // The work folders there now.
  std::vector<std::filesystem::path> WorkFolders() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(Base())) {
      if (entry.path().filename().string().rfind(CTempDir::kPrefix, 0) == 0) {
        found.push_back(entry.path());
      }
    }
    return found;
  }
  // The one work folder of a transfer in progress; empty when there is none.
  std::filesystem::path WorkFolder() const {
    const auto found = WorkFolders();
    return found.size() == 1 ? found[0] : std::filesystem::path();
  }

private:
  static void Save(const char* name, std::optional<std::string>& into) {
    if (const char* old = std::getenv(name)) {
      into = old;
    }
  }
  static void Restore(const char* name, const std::optional<std::string>& from) {
    if (from) {
      ::setenv(name, from->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  CScratchDir m_root;
  std::optional<std::string> m_tmpdir;
  std::optional<std::string> m_runtime;
};

}  // namespace TamvexTest
