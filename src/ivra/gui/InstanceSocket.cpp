#include "ivra/gui/InstanceSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/UserFolders.h"

namespace Ivra {

namespace {

using FileSystem::CFileDescriptor;

// "raise" and the start-up id on one line, then each file after a tab (with
// its backslashes, tabs and line breaks escaped); the answer is "ok".
constexpr char kRequest[] = "raise";
constexpr char kAnswer[] = "ok\n";
// Room for a few paths of the longest kind the system takes.
constexpr size_t kMaxRequest = 32768;
// A peer of ours writes its line at once; the requests waiting are not
// read for longer than this in all, on the main event loop, however their
// bytes trickle in.
constexpr int kReadTimeoutMs = 200;

using Clock = std::chrono::steady_clock;

// What is left of the time until deadline, in whole milliseconds (0 once it
// has passed).
int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool FillAddress(const wxString& path, sockaddr_un* address) {
  const std::string bytes(static_cast<const char*>(path.fn_str()));
  std::memset(address, 0, sizeof(*address));
  address->sun_family = AF_UNIX;
  if (bytes.empty() || bytes.size() >= sizeof(address->sun_path)) {
    return false;
  }
  std::memcpy(address->sun_path, bytes.c_str(), bytes.size() + 1);
  return true;
}

// Whether the other end runs as this user, by the system's word.
bool PeerIsUs(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
         peer.uid == ::geteuid();
}

// Waits at most timeoutMs for fd to be ready for events.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd poller{fd, events, 0};
  for (;;) {
    const int n = ::poll(&poller, 1, timeoutMs);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    return n > 0 && (poller.revents & events) != 0;
  }
}

// Reads up to a line end (or the peer's end), at most kMaxRequest bytes,
// and nothing after deadline. complete, when given, says whether the line
// end came.
std::string ReadLine(int fd, Clock::time_point deadline, bool* complete = nullptr) {
  std::string line;
  char buffer[128];
  while (line.size() < kMaxRequest && line.find('\n') == std::string::npos) {
    const int left = MsLeft(deadline);
    if (left == 0 || !WaitFor(fd, POLLIN, left)) {
      break;
    }
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    line.append(buffer, static_cast<size_t>(n));
  }
  const size_t end = line.find('\n');
  if (complete) {
    *complete = end != std::string::npos;
  }
  return line.substr(0, end);
}

// A file name within the request's one line.
std::string Escape(const std::string& name) {
  std::string escaped;
  for (const char c : name) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The name Escape wrote; false for an escape it does not write.
bool Unescape(const std::string& escaped, std::string* name) {
  name->clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      *name += escaped[i];
      continue;
    }
    if (++i == escaped.size()) {
      return false;
    }
    switch (escaped[i]) {
      case '\\':
        *name += '\\';
        break;
      case 't':
        *name += '\t';
        break;
      case 'n':
        *name += '\n';
        break;
      case 'r':
        *name += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A connected socket to path, within timeoutMs, whose other end is ours.
CFileDescriptor Connect(const wxString& path, int timeoutMs) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) {
    return CFileDescriptor();
  }
  CFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.IsOk()) {
    return CFileDescriptor();
  }
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    int error = 0;
    socklen_t length = sizeof(error);
    if ((errno != EINPROGRESS && errno != EAGAIN) || !WaitFor(fd.Get(), POLLOUT, timeoutMs) ||
        ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return CFileDescriptor();
    }
  }
  if (!PeerIsUs(fd.Get())) {
    return CFileDescriptor();
  }
  return fd;
}

// The folder of the socket: the desktop's runtime folder for this user, or
// one of ours in the temporary folder, which only this user may own; a folder
// of that name that someone else made or opened up is not used.
wxString SocketFolder(const wxString& appName) {
  wxString base = FileSystem::GetUserRuntimeDir();
  wxString folder =
      base.empty() ? wxString::Format("/tmp/%s-%u", appName, static_cast<unsigned>(::geteuid()))
                   : base + "/" + appName;
  return FileSystem::MakePrivateFolder(folder) ? folder : wxString();
}

}  // namespace

// Hands the listening socket's readiness to its owner.
class CInstanceSocket::CSource : public wxEventLoopSourceHandler {
public:
  explicit CSource(CInstanceSocket& owner) : m_owner(owner) {}
  // Called on the main event loop.
  void OnReadWaiting() override { m_owner.OnConnection(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

private:
  CInstanceSocket& m_owner;
};

CInstanceSocket::CInstanceSocket(const wxString& appName) {
  const wxString folder = SocketFolder(appName);
  if (!folder.empty()) {
    m_path = folder + "/instance";
  }
}

CInstanceSocket::~CInstanceSocket() {
  // The source first: it calls into this object.
  delete m_source;
  m_source = nullptr;
  if (m_listener >= 0) {
    ::close(m_listener);
    ::unlink(m_path.fn_str());
  }
}

bool CInstanceSocket::Listen(RaiseHandler onRaise) {
  sockaddr_un address;
  if (m_listener >= 0 || !FillAddress(m_path, &address)) {
    return false;
  }
  // Two copies started together look and bind one after the other: the
  // second finds the first one's socket answering. The lock is the
  // system's, so it goes with a process that dies.
  const CFileDescriptor lock(
      ::open((m_path + ".lock").fn_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.IsOk()) {
    while (::flock(lock.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  struct stat info;
  if (::lstat(m_path.fn_str(), &info) == 0) {
    // Ours to replace only when it is a socket nobody answers on any more.
    if (!S_ISSOCK(info.st_mode) || Connect(m_path, 200).IsOk()) {
      return false;
    }
    ::unlink(m_path.fn_str());
  }
  CFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.IsOk() ||
      ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return false;
  }
  // The folder already keeps others out; the socket says so too.
  ::chmod(m_path.fn_str(), 0600);
  if (::listen(fd.Get(), 4) != 0) {
    ::unlink(m_path.fn_str());
    return false;
  }
  m_handler = std::make_unique<CSource>(*this);
  m_source = wxEventLoopBase::AddSourceForFD(fd.Get(), m_handler.get(), wxEVENT_SOURCE_INPUT);
  if (!m_source) {
    ::unlink(m_path.fn_str());
    return false;
  }
  m_listener = fd.Release();
  m_onRaise = std::move(onRaise);
  return true;
}

void CInstanceSocket::OnConnection() {
  // The requests that came meanwhile are read together within one time;
  // what is still waiting after it is taken on the next turn of the loop.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  while (MsLeft(deadline) > 0) {
    const CFileDescriptor peer(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!peer.IsOk()) {
      return;  // none waiting any more
    }
    if (!PeerIsUs(peer.Get())) {
      continue;
    }
    bool complete = false;
    const std::string line = ReadLine(peer.Get(), deadline, &complete);
    const std::string request(kRequest);
    if (line.compare(0, request.size(), request) != 0 ||
        (line.size() > request.size() && line[request.size()] != ' ' &&
         line[request.size()] != '\t')) {
      continue;
    }
    // The id up to the first tab, the files after it, each after a tab.
    const size_t tab = line.find('\t');
    const std::string head = line.substr(0, tab);
    const std::string startupId =
        head.size() > request.size() ? head.substr(request.size() + 1) : std::string();
    wxArrayString files;
    if (tab != std::string::npos) {
      // A cut name would open another file than the one meant.
      if (!complete) {
        continue;
      }
      bool wellFormed = true;
      for (size_t start = tab + 1; wellFormed;) {
        const size_t next = line.find('\t', start);
        std::string name;
        wellFormed = Unescape(line.substr(start, next - start), &name) && !name.empty();
        files.Add(wxString::FromUTF8(name));
        if (next == std::string::npos) {
          break;
        }
        start = next + 1;
      }
      if (!wellFormed) {
        continue;
      }
    }
    if (m_onRaise) {
      m_onRaise(wxString::FromUTF8(startupId), files);
    }
    (void)WriteAll(peer.Get(), kAnswer);
  }
}

bool CInstanceSocket::IsAnswered() const {
  return m_listener < 0 && Connect(m_path, kReadTimeoutMs).IsOk();
}

bool CInstanceSocket::AskToRaise(const wxString& startupId, int timeoutMs) const {
  return AskToOpen(startupId, wxArrayString(), timeoutMs);
}

bool CInstanceSocket::AskToOpen(const wxString& startupId, const wxArrayString& files,
                                int timeoutMs) const {
  // One deadline for the whole exchange: connecting, writing and the answer.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const CFileDescriptor fd = Connect(m_path, timeoutMs);
  if (!fd.IsOk()) {
    return false;
  }
  std::string request(kRequest);
  // One line: an id with a line break or a tab in it is not one a desktop
  // makes.
  const std::string id(startupId.utf8_str());
  if (!id.empty() && id.find_first_of("\r\n\t") == std::string::npos) {
    request += " " + id;
  }
  for (const wxString& file : files) {
    const std::string name(file.utf8_str());
    if (name.empty()) {
      return false;  // a name that UTF-8 cannot carry
    }
    request += "\t" + Escape(name);
  }
  request += "\n";
  if (request.size() > kMaxRequest || MsLeft(deadline) == 0 ||
      !WaitFor(fd.Get(), POLLOUT, MsLeft(deadline)) || !WriteAll(fd.Get(), request)) {
    return false;
  }
  return ReadLine(fd.Get(), deadline) + "\n" == kAnswer;
}

}  // namespace Ivra
