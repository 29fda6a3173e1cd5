#include "support/ConsoleEventLoop.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

namespace TamvexTest {

namespace {

using Clock = std::chrono::steady_clock;

bool Run(const std::function<bool()>& done, std::chrono::milliseconds limit,
         std::chrono::milliseconds every) {
  const auto deadline = Clock::now() + limit;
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
    const auto now = Clock::now();
    if (now >= deadline) {
      return false;
    }
    // Sleeps until an event is posted (the toolkit's wake-up), a file
    // descriptor is ready, a timer is due, or the time to look again has
    // come: while a reply is on its way the main thread does nothing.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    active->DispatchTimeout(static_cast<unsigned long>(std::min(left, every).count()));
  }
}

}  // namespace

bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return Run(done, limit, limit);
}

bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       std::chrono::milliseconds every) {
  return Run(done, limit, std::max(every, std::chrono::milliseconds(1)));
}

void RunEventLoopFor(std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  Run([&] { return Clock::now() >= deadline; }, time, time);
}

}  // namespace TamvexTest
