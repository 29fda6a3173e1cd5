#pragma once

#include <wx/timer.h>

namespace Ivra {
namespace Port {

// A one-shot reply timer. The toolkit's timer fires on the main event loop,
// the same thread that dispatches every received message, so a time-out and
// a reply never overlap: whichever comes first runs to completion.
class CTimeoutHandler : public wxTimer {
public:
  CTimeoutHandler() = default;

  // Called on the main event loop when a started timer runs out.
  virtual void OnTimeout() = 0;

  // Starts the timer for ms milliseconds, restarting it when it runs already.
  // Returns whether the toolkit started it.
  bool StartTimer(unsigned ms);
  void StopTimer();
  void StopTimerIfRunning();

protected:
  // The toolkit's notification; the timer is one-shot, so it comes once per start.
  void Notify() override;
};

}  // namespace Port
}  // namespace Ivra
