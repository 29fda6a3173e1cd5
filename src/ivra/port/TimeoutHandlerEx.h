#pragma once

#include <wx/timer.h>

#include "ivra/port/TimeoutHandler.h"

namespace Ivra {
namespace Port {

// A reply timer with a second, independent one-shot timer. The second timer
// delivers its event to this object, whose event table turns it into
// OnTimeoutSecond(). Unlike the first, a running second timer is never
// restarted: a start request while it runs is refused.
class CTimeoutHandlerEx : public CTimeoutHandler {
public:
  CTimeoutHandlerEx();
  ~CTimeoutHandlerEx() override;

  // Called on the main event loop when the second timer runs out.
  virtual void OnTimeoutSecond() = 0;

  // False, leaving the remaining time alone, while the second timer runs.
  bool StartTimerSecond(unsigned ms);
  void StopTimerSecond();
  void StopTimerSecondIfRunning();

private:
  void OnSecondTimerEvent(wxTimerEvent& event);

  wxTimer m_second;

  wxDECLARE_ABSTRACT_CLASS(CTimeoutHandlerEx);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace Port
}  // namespace Ivra
