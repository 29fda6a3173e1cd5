#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// File-system cases that root (as CI runs the tests) cannot meet by itself:
// a permission that is refused and a disk that is full. Each runs the code
// under test in a child process set up for it and hands back the text the
// code gave; nothing outside the child changes. The child ends with _exit,
// so the test framework and the leak checker see nothing of it.
namespace TamvexTest {

namespace Detail {

// Runs fn in a child after setup; nullopt when setup failed there.
inline std::optional<std::string> InChild(const std::function<bool()>& setup,
                                          const std::function<std::string()>& fn) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(pipe[0]);
    if (!setup()) {
      ::_exit(77);
    }
    const std::string text = fn();
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      const ssize_t wrote = ::write(pipe[1], p, left);
      if (wrote <= 0) {
        ::_exit(1);
      }
      p += wrote;
      left -= static_cast<size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return text;
}

}  // namespace Detail

// fn as a user without privileges: root becomes "nobody" (65534) in the
// child, anyone else stays who they are. Files fn must reach need to be
// open to others.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& fn) {
  return Detail::InChild(
      [] {
        if (::geteuid() != 0) {
          return true;
        }
        return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
               ::geteuid() == 65534;
      },
      fn);
}

// fn with folder (which must exist and be empty) on a small file system of
// its own that is filled up to the last block first. Needs the right to make
// a mount namespace; nullopt where the system does not give it.
inline std::optional<std::string> RunWithFullDisk(const std::filesystem::path& folder,
                                                  const std::function<std::string()>& fn) {
  return Detail::InChild(
      [folder] {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tamvex-test", folder.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0) {
          return false;
        }
        const std::string filler = (folder / ".filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
          return false;
        }
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
      },
      fn);
}

}  // namespace TamvexTest
