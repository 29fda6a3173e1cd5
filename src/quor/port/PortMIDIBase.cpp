/*
 * Turns messages into System Exclusive frames and checks and dispatches the ones that arrive. When
 * writing, prolog, payload and epilog must follow in that order in a stream begun at position 0,
 * because the epilog checksums from the start of the buffer. When receiving, OnReceive stores the
 * frame's record in m_info, and the reading prolog, called while the protocol handles the frame,
 * copies it from there.
 */
#include "quor/port/PortMIDIBase.h"

#include "quor/CRC.h"
#include "quor/port/ProtocolBase.h"

namespace Quor {
namespace Port {

CPortMIDIBase::CPortMIDIBase(unsigned char portByte) : m_info(), m_portByte(portByte) {}

int CPortMIDIBase::OnReceive(const CBitStreamI& stream) {
  const uint32_t size = stream.GetSize() / 8;
  // Every later step reads at fixed offsets up to the check byte: a frame too
  // short to hold them is refused before anything is read.
  if (size < kPrologSize + kEpilogSize) {
    // Byte 1 is there to read from two bytes on.
    if (size >= 2 && stream.GetBuffer()[1] == kManufacturerID) {
      OnDamagedFrame();
    }
    return SResult::kBufferSizeError;
  }
  stream.SetPos(0);
  stream.Rd_U8();
  if (stream.Rd_U8() != kManufacturerID) {
    return kNotHalvikMessage;
  }
  // Bytes 2 and 3 are read only to bring the stream to the protocol byte at offset 4.
  stream.Rd_U8();
  stream.Rd_U8();
  const uint32_t protocolID = stream.Rd_U8();
  const uint32_t version = stream.Rd_U8();
  const uint32_t messageID = stream.Rd_U8();
  // In a 10-byte frame this is offset 8: the CRC covers bytes 0 to 7, the check byte is byte 8.
  const uint32_t checkOffset = size - kEpilogSize;
  const uint16_t crc = CRC::Get16(stream.GetBuffer(), checkOffset, 0xFFFF);
  if (stream.GetBuffer()[checkOffset] != CheckByte(crc)) {
    OnDamagedFrame();
    return SResult::kCRCError;
  }
  if (protocolID >= kProtocolCount) {
    return SResult::kUnknownProtocol;
  }
  m_info.m_protocolID = protocolID;
  m_info.m_version = version;
  m_info.m_messageID = messageID;
  m_info.m_midi = true;
  // Cannot wrap, as at least 9 bytes are certain here; exactly 9 means an empty payload.
  m_info.m_length = size - kPrologSize - kEpilogSize;
  GetSlot(protocolID)->OnReceive(stream, m_info);
  return SResult::kOK;
}

void CPortMIDIBase::MsgProlog(const CProtocolBase* protocol, CBitStreamO* stream,
                              unsigned messageID, SInfoO* info) {
  stream->Wr_U8(kSysExStart);
  stream->Wr_U8(kManufacturerID);
  stream->Wr_U8(0x7F);
  stream->Wr_U8(m_portByte);
  stream->Wr_U8(static_cast<uint8_t>(protocol->GetProtocolID()));
  stream->Wr_U8(static_cast<uint8_t>(protocol->GetProtocolVersion()));
  stream->Wr_U8(static_cast<uint8_t>(messageID));
  if (info) {
    info->m_midi = true;
  }
}

void CPortMIDIBase::MsgEpilog(const CProtocolBase* /*protocol*/, CBitStreamO* stream) {
  // Taken before the check byte is written, so it covers prolog and payload only. A CRC of 0xABCD
  // goes out as 0x55.
  const uint16_t crc = CRC::Get16(stream->GetBuffer(), stream->GetPos() / 8, 0xFFFF);
  stream->Wr_U8(CheckByte(crc));
  stream->Wr_U8(kSysExEnd);
}

void CPortMIDIBase::MsgProlog(const CProtocolBase* /*protocol*/, const CBitStreamI& /*stream*/,
                              unsigned /*messageID*/, SInfoI* info) {
  if (info) {
    *info = m_info;
  }
}

void CPortMIDIBase::MsgEpilog(const CProtocolBase* /*protocol*/, const CBitStreamI& stream) {
  stream.SetPos(stream.GetPos() + 8 * kEpilogSize);
}

}  // namespace Port
}  // namespace Quor
