#pragma once

#include <functional>
#include <memory>

class wxEventLoopSource;

namespace Ivra {

// SIGTERM, SIGINT and SIGHUP for a program with a main event loop: each is
// taken by a handler that only writes its number into a pipe of its own
// (what a signal handler may do), and the main event loop reads it and calls
// the owner's handler there, where the program may do anything. One at a
// time per process; while it lives the three signals no longer end the
// process by themselves.
class CQuitSignals {
public:
  using Handler = std::function<void(int signal)>;

  CQuitSignals();
  // The earlier handlers of the three signals come back.
  ~CQuitSignals();
  CQuitSignals(const CQuitSignals&) = delete;
  CQuitSignals& operator=(const CQuitSignals&) = delete;

  // Takes the three signals; onSignal is called on the main event loop with
  // each signal that came, once per signal. False when the pipe or the event
  // loop's source could not be had (the signals are then left as they were),
  // or when another object of this class has them already.
  [[nodiscard]] bool Start(Handler onSignal);

  // Called by the event loop's source: signals have come.
  void OnReadable();

private:
  class CSource;

  int m_read = -1;
  int m_write = -1;
  bool m_started = false;
  Handler m_onSignal;
  std::unique_ptr<CSource> m_handler;
  wxEventLoopSource* m_source = nullptr;
};

}  // namespace Ivra
