/*
 * Moves a version record between the members and the frame. Fields carry no tags, so Write and
 * Read must keep the same order, and the form flag decides how wide the 16-bit and 32-bit ones
 * are.
 */
#include "quor/protocol/ctrl/RpyVersion.h"

#include "quor/protocol/ctrl/MIDIValues.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CRpyVersion::CRpyVersion(CCtrlBase& protocol) : CMsgBase(protocol) {}

namespace {
// Four single bytes, three 16-bit values and one 32-bit value: 4 + 9 + 5 = 18 here, and 4 + 6 + 4
// = 14 in the plain form.
constexpr uint32_t kMIDIPayload = 4 + 3 * kMIDISize16 + kMIDISize32;
constexpr uint32_t kUSBPayload = 4 + 3 * 2 + 4;
}  // namespace

uint32_t CRpyVersion::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, kMIDIPayload, kUSBPayload, [&](bool midi) {
    const unsigned char mask = Port::FormMask(midi);
    stream->Wr_U8(m_major & mask);
    stream->Wr_U8(m_minor & mask);
    WrValue16(stream, m_build, midi);
    // Just the low byte of this 32-bit member travels, so 0x102 is sent as 0x02.
    stream->Wr_U8(static_cast<uint8_t>(m_deviceType & mask));
    stream->Wr_U8(static_cast<uint8_t>(m_deviceVariant & mask));
    WrValue16(stream, m_hardware, midi);
    WrValue16(stream, m_loader, midi);
    WrValue32(stream, m_serial, midi);
  });
}

uint32_t CRpyVersion::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, kMIDIPayload, kUSBPayload, [&](const Port::SInfoI& info) {
    m_major = stream.Rd_U8();
    m_minor = stream.Rd_U8();
    m_build = RdValue16(stream, info.m_midi);
    m_deviceType = stream.Rd_U8();
    m_deviceVariant = stream.Rd_U8();
    m_hardware = RdValue16(stream, info.m_midi);
    m_loader = RdValue16(stream, info.m_midi);
    m_serial = RdValue32(stream, info.m_midi);
  });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
