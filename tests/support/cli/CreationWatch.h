#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TamvexTest {

// Tells of every entry made in (or moved into) a few folders, in the order
// the system reports them: the cue for a signal that is to land while a
// program has a work folder or a temporary file in use. Watching begins
// with the constructor, so nothing made after it is missed.
class CCreationWatch {
public:
  explicit CCreationWatch(const std::vector<std::filesystem::path>& folders)
      : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::filesystem::path& folder : folders) {
      const int wd =
          m_fd < 0 ? -1 : ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
      if (wd >= 0) {
        m_folders[wd] = folder;
      }
    }
  }
  ~CCreationWatch() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  CCreationWatch(const CCreationWatch&) = delete;
  CCreationWatch& operator=(const CCreationWatch&) = delete;

  bool IsOk() const { return m_fd >= 0 && !m_folders.empty(); }

  // Waits until an entry made since the last call passes match (its folder
  // and name); false when none did within the limit.
  bool WaitFor(const std::function<bool(const std::filesystem::path&, const std::string&)>& match,
               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      alignas(inotify_event) char buffer[8192];
      const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto folder = m_folders.find(event->wd);
        if (event->len > 0 && folder != m_folders.end() && match(folder->second, event->name)) {
          return true;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (n <= 0 && left.count() <= 0) {
        return false;
      }
      if (n <= 0) {
        pollfd fds = {m_fd, POLLIN, 0};
        (void)::poll(&fds, 1, static_cast<int>(left.count()));
      }
    }
  }

private:
  int m_fd;
  std::map<int, std::filesystem::path> m_folders;
};

}  // namespace TamvexTest
