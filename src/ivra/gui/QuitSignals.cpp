#include "ivra/gui/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

namespace Ivra {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end for the handler; -1 while no object has the signals.
std::atomic<int> g_write{-1};
struct sigaction g_old[sizeof(kSignals) / sizeof(kSignals[0])];

extern "C" void OnSignal(int signal) {
  const int saved = errno;
  const int fd = g_write.load();
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds signals enough to act on.
    (void)!::write(fd, &number, 1);
  }
  errno = saved;
}

}  // namespace

// Hands the pipe's readiness to its owner.
class CQuitSignals::CSource : public wxEventLoopSourceHandler {
public:
  explicit CSource(CQuitSignals& owner) : m_owner(owner) {}
  void OnReadWaiting() override { m_owner.OnReadable(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

private:
  CQuitSignals& m_owner;
};

CQuitSignals::CQuitSignals() = default;

CQuitSignals::~CQuitSignals() {
  if (m_started) {
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
      ::sigaction(kSignals[i], &g_old[i], nullptr);
    }
    g_write = -1;
  }
  // The source first: it calls into this object.
  delete m_source;
  m_source = nullptr;
  if (m_read >= 0) {
    ::close(m_read);
  }
  if (m_write >= 0) {
    ::close(m_write);
  }
}

bool CQuitSignals::Start(Handler onSignal) {
  if (m_started || g_write.load() >= 0) {
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return false;
  }
  m_read = fds[0];
  m_write = fds[1];
  m_handler = std::make_unique<CSource>(*this);
  m_source = wxEventLoopBase::AddSourceForFD(m_read, m_handler.get(), wxEVENT_SOURCE_INPUT);
  if (!m_source) {
    return false;
  }
  m_onSignal = std::move(onSignal);
  g_write = m_write;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on: the program's own waits need not know.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
    ::sigaction(kSignals[i], &action, &g_old[i]);
  }
  m_started = true;
  return true;
}

void CQuitSignals::OnReadable() {
  unsigned char numbers[16];
  for (;;) {
    const ssize_t n = ::read(m_read, numbers, sizeof(numbers));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;  // nothing more waiting
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (m_onSignal) {
        m_onSignal(numbers[i]);
      }
    }
  }
}

}  // namespace Ivra
