#pragma once

#include <cstdint>

#include "quor/port/PortBase.h"

namespace Quor {
namespace Port {

// The MIDI framing: one frame is one complete System Exclusive message,
//   F0 7D 7F <port byte> <protocol> <version> <message> <payload> <check> F7,
// where the check byte is bits 15 to 9 of the CRC-16 (started with 0xFFFF)
// over everything before it. Sending, replying and the native error texts are
// the transport's.
class CPortMIDIBase : public CPortBase {
public:
  static constexpr unsigned char kSysExStart = 0xF0;
  static constexpr unsigned char kSysExEnd = 0xF7;
  static constexpr unsigned char kManufacturerID = 0x7D;
  static constexpr uint32_t kPrologSize = 7;
  static constexpr uint32_t kEpilogSize = 2;
  // Codes of the MIDI transport; OnReceive returns kNotHalvikMessage for a
  // frame of another manufacturer.
  static constexpr int kMIDIError = 46;
  static constexpr int kNotHalvikMessage = 47;
  static constexpr int kUnknownMIDIMessage = 48;

  explicit CPortMIDIBase(unsigned char portByte);

  // Checks, in this order: the length (kBufferSizeError for less than a
  // prolog and an epilog), the manufacturer (kNotHalvikMessage), the check
  // byte (kCRCError) and the protocol identifier (kUnknownProtocol); then
  // records the frame and hands it, standing after the prolog, to the
  // protocol in that slot. Bytes 0, 2, 3 and the final F7 are not checked.
  // A frame of this maker that is too short or fails its check byte is told
  // to every protocol (OnDamagedFrame) before it is refused.
  int OnReceive(const CBitStreamI& stream) override;
  uint32_t GetPrologSize() const override { return kPrologSize; }
  uint32_t GetEpilogSize() const override { return kEpilogSize; }
  EPortType GetType() const override { return kPortType_MIDI; }
  uint32_t GetPeerRecvBufferSize() const override { return 0; }
  void MsgProlog(const CProtocolBase* protocol, CBitStreamO* stream, unsigned messageID,
                 SInfoO* info) override;
  void MsgEpilog(const CProtocolBase* protocol, CBitStreamO* stream) override;
  void MsgProlog(const CProtocolBase* protocol, const CBitStreamI& stream, unsigned messageID,
                 SInfoI* info) override;
  void MsgEpilog(const CProtocolBase* protocol, const CBitStreamI& stream) override;

  // The check byte for a CRC: always below 0x80, so a frame whose payload is
  // System-Exclusive-safe stays so.
  static unsigned char CheckByte(uint16_t crc) {
    return static_cast<unsigned char>((crc >> 9) & 0x7F);
  }

protected:
  // The frame being dispatched; valid during the protocol's OnReceive.
  SInfoI m_info;
  unsigned char m_portByte;
};

}  // namespace Port
}  // namespace Quor
