#pragma once

#include <memory>

#include <wx/event.h>

#include "ivra/midi/EventTypes.h"

namespace Ivra {
namespace MIDI {

// One received System Exclusive message; the event owns a copy of the bytes.
class CEventSysEx : public wxEvent {
public:
  CEventSysEx();
  CEventSysEx(const unsigned char* data, int length, bool valid);
  CEventSysEx(const CEventSysEx& other);

  wxEvent* Clone() const override { return new CEventSysEx(*this); }

  bool IsValid() const { return m_valid; }
  int GetLength() const { return m_length; }
  // The bytes (null when there are none); the length through the pointer
  // when it is not null.
  const unsigned char* GetSysEx(int* length) const;

private:
  bool m_valid;
  int m_length;
  std::unique_ptr<unsigned char[]> m_data;
};

using CEventSysExFunction = void (wxEvtHandler::*)(CEventSysEx&);

}  // namespace MIDI
}  // namespace Ivra

#define EVT_SYSEX(func)                     \
  wx__DECLARE_EVT0(Ivra::MIDI::wxEVT_SYSEX, \
                   wxEVENT_HANDLER_CAST(Ivra::MIDI::CEventSysExFunction, func))
