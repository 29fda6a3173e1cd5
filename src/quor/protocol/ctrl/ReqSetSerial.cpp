/*
 * Moves a 32-bit serial number between m_serial and the frame; the sizes given to the frame calls,
 * 5 and 4, must match what WrValue32 and RdValue32 use in each form.
 */
#include "quor/protocol/ctrl/ReqSetSerial.h"

#include "quor/protocol/ctrl/MIDIValues.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CReqSetSerial::CReqSetSerial(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CReqSetSerial::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, kMIDISize32, 4,
                    [&](bool midi) { WrValue32(stream, m_serial, midi); });
}

uint32_t CReqSetSerial::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, kMIDISize32, 4,
                   [&](const Port::SInfoI& info) { m_serial = RdValue32(stream, info.m_midi); });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
