#include "ivra/port/TimeoutHandlerEx.h"

namespace Ivra {
namespace Port {

wxIMPLEMENT_ABSTRACT_CLASS(CTimeoutHandlerEx, wxTimer);

// The first timer never sends an event (its notification is overridden), so
// every timer event that reaches this object comes from the second one.
wxBEGIN_EVENT_TABLE(CTimeoutHandlerEx, wxTimer)
  EVT_TIMER(wxID_ANY, CTimeoutHandlerEx::OnSecondTimerEvent)
wxEND_EVENT_TABLE()

CTimeoutHandlerEx::CTimeoutHandlerEx() : m_second(this) {}

CTimeoutHandlerEx::~CTimeoutHandlerEx() {
  // No event of the second timer may reach a half-destroyed object.
  m_second.Stop();
}

bool CTimeoutHandlerEx::StartTimerSecond(unsigned ms) {
  if (m_second.IsRunning()) {
    return false;
  }
  return m_second.Start(static_cast<int>(ms), wxTIMER_ONE_SHOT);
}

void CTimeoutHandlerEx::StopTimerSecond() {
  StopTimerSecondIfRunning();
}

void CTimeoutHandlerEx::StopTimerSecondIfRunning() {
  if (m_second.IsRunning()) {
    m_second.Stop();
  }
}

void CTimeoutHandlerEx::OnSecondTimerEvent(wxTimerEvent&) {
  OnTimeoutSecond();
}

}  // namespace Port
}  // namespace Ivra
