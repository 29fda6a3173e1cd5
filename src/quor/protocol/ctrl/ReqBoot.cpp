/*
 * Carries one 32-bit value whose size depends on the frame's form: the payload is declared as 5
 * bytes for MIDI and 4 otherwise, and the form flag then picks the matching encoding.
 */
#include "quor/protocol/ctrl/ReqBoot.h"

#include "quor/protocol/ctrl/MIDIValues.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CReqBoot::CReqBoot(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CReqBoot::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, kMIDISize32, 4,
                    [&](bool midi) { WrValue32(stream, m_value, midi); });
}

uint32_t CReqBoot::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, kMIDISize32, 4,
                   [&](const Port::SInfoI& info) { m_value = RdValue32(stream, info.m_midi); });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
