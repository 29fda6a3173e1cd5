/*
 * Moves a result byte and two 16-bit values between the members and the frame, in the same fixed
 * order both ways.
 */
#include "quor/protocol/ctrl/RpyVersionSpec.h"

#include "quor/protocol/ctrl/MIDIValues.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CRpyVersionSpec::CRpyVersionSpec(CCtrlBase& protocol) : CMsgBase(protocol) {}

namespace {
// 1 + 2 * 3 = 7 bytes in MIDI form, against 1 + 2 * 2 = 5 in the plain form.
constexpr uint32_t kMIDIPayload = 1 + 2 * kMIDISize16;
constexpr uint32_t kUSBPayload = 1 + 2 * 2;
}  // namespace

uint32_t CRpyVersionSpec::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, kMIDIPayload, kUSBPayload, [&](bool midi) {
    stream->Wr_U8(static_cast<uint8_t>(m_result));
    WrValue16(stream, m_version, midi);
    WrValue16(stream, m_build, midi);
  });
}

uint32_t CRpyVersionSpec::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, kMIDIPayload, kUSBPayload, [&](const Port::SInfoI& info) {
    // The byte is stored whatever its number, so m_result can hold a value that EResult does not
    // name.
    m_result = static_cast<EResult>(stream.Rd_U8());
    m_version = RdValue16(stream, info.m_midi);
    m_build = RdValue16(stream, info.m_midi);
  });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
