#include "connection/DrumHold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "emulator/BuiltinDevice.h"
#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/UserFolders.h"
#include "ivra/midi/StreamSpec.h"

namespace Connection {

namespace {

using Ivra::FileSystem::CFileDescriptor;

// A lock file that another program removed between our open and our lock
// is opened again; a few such races in a row mean something else is wrong.
constexpr int kAttempts = 8;
// The holder's name and pid take a line each; more is none of ours.
constexpr size_t kMaxHolderText = 256;

// The locks this process holds, each with the number of holds sharing it:
// an flock taken twice by one process through two descriptors would refuse
// the process itself.
struct SHeld {
  CFileDescriptor fd;
  unsigned holds = 0;
};
std::mutex s_mutex;
std::map<std::string, SHeld>& Held() {
  static std::map<std::string, SHeld> held;
  return held;
}

// 64-bit FNV-1a: any text gives a short name of hex digits, so nothing of a
// port's name (slashes, dots, its length) reaches the file system.
uint64_t Hash(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

wxString LockFolder() {
  const wxString runtime = Ivra::FileSystem::GetUserRuntimeDir();
  if (!runtime.empty()) {
    return runtime;
  }
  // Only this user may own it: one that someone else made, or opened up,
  // is not used.
  const wxString folder =
      wxString::Format("/tmp/Tamvex Manager-%u", static_cast<unsigned>(::geteuid()));
  return Ivra::FileSystem::MakePrivateFolder(folder) ? folder : wxString();
}

wxString PortText(bool source, const wxString& name) {
  return wxString::Format(source ? "MIDI input \"%s\"" : "MIDI output \"%s\"", name);
}

// Who holds the lock file open at fd, as its holder wrote it: "tamvex-cli
// (pid 4711)"; the holder may not have written it yet.
wxString Holder(int fd) {
  char text[kMaxHolderText];
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  const std::string lines(text, got > 0 ? static_cast<size_t>(got) : 0);
  const size_t end = lines.find('\n');
  const size_t pidEnd = end == std::string::npos ? end : lines.find('\n', end + 1);
  if (end == std::string::npos || end == 0 || pidEnd == std::string::npos) {
    return "another Tamvex program";
  }
  const std::string pid = lines.substr(end + 1, pidEnd - end - 1);
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
    return "another Tamvex program";
  }
  return wxString::Format("%s (pid %s)", wxString::FromUTF8(lines.substr(0, end)), wxString(pid));
}

enum class ELock { kTaken, kRefused, kUnavailable };

// Takes the lock at path for this process, or tells who has it.
ELock Lock(const std::string& path, const wxString& program, CFileDescriptor* taken,
           wxString* holder) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    CFileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOk()) {
      return ELock::kUnavailable;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        return ELock::kUnavailable;
      }
      *holder = Holder(fd.Get());
      return ELock::kRefused;
    }
    // A holder removes its file before it lets go: the lock on a file that
    // is no longer at path is no lock at all.
    struct stat held;
    struct stat named;
    if (::fstat(fd.Get(), &held) != 0 || ::lstat(path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
      continue;
    }
    const std::string text = std::string(program.utf8_str()) + "\n" +
                             std::to_string(static_cast<long>(::getpid())) + "\n";
    // A holder whose name could not be written holds all the same; the
    // one refused is then told of "another Tamvex program".
    (void)(::ftruncate(fd.Get(), 0) == 0 &&
           ::pwrite(fd.Get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    *taken = std::move(fd);
    return ELock::kTaken;
  }
  return ELock::kUnavailable;
}

// One hold fewer on each of paths; a lock that no hold shares any more is
// removed while still locked, so that no one takes a lock on a file that is
// about to go. The caller has s_mutex.
void Drop(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const auto found = Held().find(path);
    if (found == Held().end() || --found->second.holds > 0) {
      continue;
    }
    (void)::unlink(path.c_str());
    Held().erase(found);
  }
}

}  // namespace

wxString CDrumHold::LockPath(bool source, const wxString& name) {
  if (name.empty() || name == Emulator::kBuiltinDeviceName) {
    return wxString();
  }
  const wxString folder = LockFolder();
  if (folder.empty()) {
    return wxString();
  }
  const std::string key = std::string(source ? "in\n" : "out\n") + name.utf8_str().data();
  return folder +
         wxString::Format("/tamvex-drum-%016llx.lock", static_cast<unsigned long long>(Hash(key)));
}

std::unique_ptr<CDrumHold> CDrumHold::Take(const Ivra::MIDI::CStreamSpec& spec,
                                           const wxString& program, wxString* refusal) {
  std::unique_ptr<CDrumHold> hold(new CDrumHold());
  const std::lock_guard<std::mutex> lock(s_mutex);
  const struct {
    bool source;
    wxString name;
  } ports[] = {{true, spec.GetInputName()}, {false, spec.GetOutputName()}};
  for (const auto& port : ports) {
    const wxString where = LockPath(port.source, port.name);
    if (where.empty()) {
      continue;
    }
    const std::string path(where.fn_str());
    SHeld& held = Held()[path];
    if (held.holds == 0) {
      wxString holder;
      switch (Lock(path, program, &held.fd, &holder)) {
        case ELock::kTaken:
          break;
        case ELock::kRefused:
          Held().erase(path);
          if (refusal) {
            *refusal = wxString::Format("%s is in use by %s. Try again when it is done.",
                                        PortText(port.source, port.name), holder);
          }
          // The port taken before this one is let go again.
          Drop(hold->m_paths);
          hold->m_paths.clear();
          return nullptr;
        case ELock::kUnavailable:
          Held().erase(path);
          continue;
      }
    }
    ++held.holds;
    hold->m_paths.push_back(path);
  }
  return hold;
}

CDrumHold::~CDrumHold() {
  const std::lock_guard<std::mutex> lock(s_mutex);
  Drop(m_paths);
}

}  // namespace Connection
