#include "support/ConsoleEventLoop.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

namespace TamvexTest {

bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  wxEventLoopBase* active = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoopActivator> activator;
  if (!active) {
    // One loop for the whole process, never destroyed: a MIDI service thread
    // that posts an event reads the active loop and wakes it up, and may do
    // so just after this call has ended, when the loop is no longer active.
    static wxEventLoopBase* const loop = wxTheApp->GetTraits()->CreateEventLoop();
    activator = std::make_unique<wxEventLoopActivator>(loop);
    active = loop;
  }
  for (;;) {
    wxTheApp->ProcessPendingEvents();
    if (done()) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Wakes for posted events, file descriptors and due timers.
    active->DispatchTimeout(2);
  }
}

void RunEventLoopFor(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  RunEventLoopUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, time);
}

}  // namespace TamvexTest
