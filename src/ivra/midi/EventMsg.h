/*
 * Carries the three bytes of a short MIDI message through the wxWidgets event system, with a macro
 * that binds a handler in an event table.
 */
#pragma once

#include <wx/event.h>

#include "ivra/midi/EventTypes.h"

namespace Ivra {
namespace MIDI {

// One received short message.
class CEventMsg : public wxEvent {
public:
  CEventMsg();
  CEventMsg(char status, char data1, char data2);
  CEventMsg(const CEventMsg& other) = default;

  wxEvent* Clone() const override { return new CEventMsg(*this); }

  void SetMsg(char status, char data1, char data2);
  // Where plain char is signed, a status of 0x90 reads as -112, so cast to unsigned char before
  // comparing or widening.
  char GetStatus() const { return m_status; }
  char GetData1() const { return m_data1; }
  char GetData2() const { return m_data2; }

private:
  char m_status;
  char m_data1;
  char m_data2;
};

using CEventMsgFunction = void (wxEvtHandler::*)(CEventMsg&);

}  // namespace MIDI
}  // namespace Ivra

#define EVT_MIDI_MSG(func)                 \
  wx__DECLARE_EVT0(Ivra::MIDI::wxEVT_MIDI, \
                   wxEVENT_HANDLER_CAST(Ivra::MIDI::CEventMsgFunction, func))
