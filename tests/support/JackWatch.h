#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace TamvexTest {

// A JACK client of the test's own that watches the server: how many xruns it
// has reported, whether a port has a connection, and how many MIDI events a
// port has sent since the watch began to listen to it. In an xrun the server
// may lose the MIDI events of the clients that were late, so a JACK test may
// take a lost message for the server's doing only when an xrun came with it.
// Link PkgConfig::JACK.
class CJackWatch {
public:
  CJackWatch();
  ~CJackWatch();
  CJackWatch(const CJackWatch&) = delete;
  CJackWatch& operator=(const CJackWatch&) = delete;

  bool IsOk() const { return m_client != nullptr; }
  unsigned Xruns() const { return m_xruns.load(); }
  bool IsConnected(const std::string& port) const;
  // The full names of the ports whose names match the regular expression.
  std::vector<std::string> Ports(const std::string& pattern) const;

  // The names of the clients that have come to the server since the watch
  // began, as far as the server has told it.
  std::vector<std::string> ClientsSeen() const;
  // Returns once the server has told the watch of everything that happened
  // before the call (a client made for it comes and is heard of); false
  // when that took more than the limit.
  bool Fence(std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Connects the output port of that name to the watch's own input, trying
  // again for a moment while the watch has not been told of the port yet;
  // false when the connection was refused.
  bool Listen(const std::string& output);
  // The MIDI events that came in from the ports listened to.
  unsigned Heard() const { return m_heard.load(); }

  // Runs attempt() until it succeeds, at most five times; another try is
  // made only when the server reported an xrun during the failed one.
  template <typename TAttempt>
  bool Retry(TAttempt attempt) {
    m_history.clear();
    m_attempts = 0;
    for (int i = 0; i < kAttempts; ++i) {
      ++m_attempts;
      const unsigned before = Xruns();
      const bool done = attempt();
      const unsigned xruns = Xruns() - before;
      m_history += "attempt " + std::to_string(i + 1) + (done ? " passed" : " failed") + " with " +
                   std::to_string(xruns) + " xruns; ";
      if (done) {
        return true;
      }
      if (xruns == 0) {
        return false;
      }
    }
    return false;
  }
  // What the last Retry saw, for a failure message, and how many attempts
  // it made.
  const std::string& History() const { return m_history; }
  unsigned Attempts() const { return m_attempts; }

private:
  static constexpr int kAttempts = 5;

  static int OnXrun(void* self);
  static void OnClient(const char* name, int registered, void* self);
  static int OnProcess(unsigned frames, void* self);

  _jack_client* m_client = nullptr;
  _jack_port* m_in = nullptr;
  std::atomic<unsigned> m_xruns{0};
  std::atomic<unsigned> m_heard{0};
  mutable std::mutex m_mutex;  // guards what the server has told
  std::condition_variable m_told;
  std::vector<std::string> m_clients;
  std::string m_history;
  unsigned m_attempts = 0;
};

}  // namespace TamvexTest
