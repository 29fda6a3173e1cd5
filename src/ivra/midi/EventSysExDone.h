#pragma once

#include <wx/event.h>

#include "ivra/midi/EventTypes.h"

namespace Ivra {
namespace MIDI {

// A System Exclusive send has finished: its transaction and the sender's
// user data.
class CEventSysExDone : public wxEvent {
public:
  CEventSysExDone();
  CEventSysExDone(int transactionID, void* userData);
  CEventSysExDone(const CEventSysExDone& other) = default;

  wxEvent* Clone() const override { return new CEventSysExDone(*this); }

  int GetTransactionID() const { return m_transactionID; }
  void* GetUserData() const { return m_userData; }

private:
  int m_transactionID;
  void* m_userData;
};

using CEventSysExDoneFunction = void (wxEvtHandler::*)(CEventSysExDone&);

}  // namespace MIDI
}  // namespace Ivra

#define EVT_SYSEX_DONE(func)                     \
  wx__DECLARE_EVT0(Ivra::MIDI::wxEVT_SYSEX_DONE, \
                   wxEVENT_HANDLER_CAST(Ivra::MIDI::CEventSysExDoneFunction, func))
