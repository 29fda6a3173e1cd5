/*
 * Frames messages between a leading 32-bit length and a trailing CRC, and tests both before a
 * received frame reaches its protocol. The writing prolog leaves a gap for the length, which the
 * epilog fills once the payload is complete. OnReceive keeps the frame's record in m_info for the
 * reading prolog to copy.
 */
#include "quor/port/PortUSBBase.h"

#include "quor/CRC.h"
#include "quor/port/ProtocolBase.h"

namespace Quor {
namespace Port {

CPortUSBBase::CPortUSBBase() : m_info() {}

int CPortUSBBase::OnReceive(const CBitStreamI& stream) {
  const uint32_t size = stream.GetSize() / 8;
  if (size < kPrologSize + kEpilogSize) {
    return SResult::kBufferSizeError;
  }
  stream.SetPos(0);
  const uint32_t length = stream.Rd_U32();
  if (length != size) {
    return SResult::kBufferSizeError;
  }
  // The length equals the frame size by now, so it is at least 18 and the subtractions cannot
  // wrap. A 22-byte frame has its CRC at byte 20.
  const uint32_t crcOffset = length - kEpilogSize;
  if (stream.RdAtPos_U(8 * crcOffset, 16) != CRC::Get16(stream.GetBuffer(), crcOffset, 0xFFFF)) {
    return SResult::kCRCError;
  }
  const uint32_t protocolID = stream.Rd_U32();
  if (protocolID >= kProtocolCount) {
    return SResult::kUnknownProtocol;
  }
  m_info.m_protocolID = protocolID;
  // This read and the next follow the wire order and must precede the dispatch: they bring the
  // stream to byte 16, where the payload starts.
  m_info.m_version = stream.Rd_U32();
  m_info.m_messageID = stream.Rd_U32();
  m_info.m_midi = false;
  m_info.m_length = length - kPrologSize - kEpilogSize;
  GetSlot(protocolID)->OnReceive(stream, m_info);
  return SResult::kOK;
}

void CPortUSBBase::MsgProlog(const CProtocolBase* protocol, CBitStreamO* stream, unsigned messageID,
                             SInfoO* info) {
  // The length goes in first, once the epilog knows it.
  stream->SetPos(32);
  stream->Wr_U32(protocol->GetProtocolID());
  stream->Wr_U32(protocol->GetProtocolVersion());
  stream->Wr_U32(messageID);
  if (info) {
    info->m_midi = false;
  }
}

void CPortUSBBase::MsgEpilog(const CProtocolBase* /*protocol*/, CBitStreamO* stream) {
  const uint32_t length = stream->GetPos() / 8;
  // The length must be in place before the CRC is taken, since the CRC covers it too. With 4
  // payload bytes, 20 bytes stand here and 22 is stored.
  stream->WrAtPos_U(0, length + kEpilogSize, 32);
  stream->Wr_U16(CRC::Get16(stream->GetBuffer(), length, 0xFFFF));
}

void CPortUSBBase::MsgProlog(const CProtocolBase* /*protocol*/, const CBitStreamI& /*stream*/,
                             unsigned /*messageID*/, SInfoI* info) {
  if (info) {
    *info = m_info;
  }
}

void CPortUSBBase::MsgEpilog(const CProtocolBase* /*protocol*/, const CBitStreamI& stream) {
  stream.Rd_U16();
}

}  // namespace Port
}  // namespace Quor
