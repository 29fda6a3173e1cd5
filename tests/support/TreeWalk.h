#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Folder trees of any depth, deeper than any path the system takes: made and
// walked relative to folder descriptors, never by a full path, and never
// throwing (std::filesystem gives up, or throws, once a path passes PATH_MAX).
namespace TamvexTest {

struct STreeNode {
  std::string path;  // relative to the root, "/" between names
  char kind;         // 'd' folder, 'f' regular file, 'l' link, 'o' anything else
  off_t size;
};

namespace Detail {

inline std::optional<std::vector<std::string>> NamesIn(int folder) {
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
  if (listing == nullptr) {
    if (copy >= 0) {
      ::close(copy);
    }
    return std::nullopt;
  }
  ::rewinddir(listing);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(listing);
  return names;
}

}  // namespace Detail

// Everything below root, depth first; nullopt when a folder cannot be read.
// One folder is open at a time: the walk goes back up through "..".
inline std::optional<std::vector<STreeNode>> ListTree(const std::filesystem::path& root) {
  struct SFrame {
    std::vector<std::string> names;
    size_t next;
    std::string prefix;
  };
  int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (current < 0) {
    return std::nullopt;
  }
  std::vector<STreeNode> nodes;
  std::vector<SFrame> frames;
  auto names = Detail::NamesIn(current);
  if (!names) {
    ::close(current);
    return std::nullopt;
  }
  frames.push_back({*names, 0, ""});
  while (!frames.empty()) {
    SFrame& frame = frames.back();
    if (frame.next == frame.names.size()) {
      frames.pop_back();
      if (!frames.empty()) {
        const int up = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        current = up;
        if (current < 0) {
          return std::nullopt;
        }
      }
      continue;
    }
    const std::string name = frame.names[frame.next++];
    const std::string relative = frame.prefix + name;
    struct stat info;
    if (::fstatat(current, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      ::close(current);
      return std::nullopt;
    }
    const char kind = S_ISDIR(info.st_mode)   ? 'd'
                      : S_ISREG(info.st_mode) ? 'f'
                      : S_ISLNK(info.st_mode) ? 'l'
                                              : 'o';
    nodes.push_back({relative, kind, info.st_size});
    if (kind != 'd') {
      continue;
    }
    const int below =
        ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(current);
    current = below;
    names = current < 0 ? std::nullopt : Detail::NamesIn(current);
    if (!names) {
      if (current >= 0) {
        ::close(current);
      }
      return std::nullopt;
    }
    frames.push_back({*names, 0, relative + "/"});
  }
  ::close(current);
  return nodes;
}

// Makes below root (which must exist) a chain of folders whose full path is
// longer than `length` bytes, each step by mkdirat and openat, with a file
// and a link to root at the bottom. The chain's first folder is `top`.
inline bool MakeDeepTree(const std::filesystem::path& root, const std::string& top,
                         size_t length = 2 * PATH_MAX) {
  int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string step(200, 'd');
  size_t made = root.string().length();
  for (std::string name = top; current >= 0 && made <= length; name = step) {
    if (::mkdirat(current, name.c_str(), 0700) != 0) {
      ::close(current);
      return false;
    }
    const int below = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(current);
    current = below;
    made += 1 + name.length();
  }
  if (current < 0) {
    return false;
  }
  const int file = ::openat(current, "Program 000.tvxp", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const bool ok =
      file >= 0 && ::write(file, "deep", 4) == 4 && ::symlinkat(root.c_str(), current, "up") == 0;
  if (file >= 0) {
    ::close(file);
  }
  ::close(current);
  return ok;
}

}  // namespace TamvexTest
