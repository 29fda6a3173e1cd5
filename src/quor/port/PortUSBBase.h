#pragma once

#include <cstdint>

#include "quor/port/PortBase.h"

namespace Quor {
namespace Port {

// The length-prefixed framing of a USB link, all fields big-endian:
//   <total length, 4> <protocol, 4> <version, 4> <message, 4> <payload> <CRC-16, 2>,
// the CRC (started with 0xFFFF) covering everything before it. Payloads are
// plain bytes.
class CPortUSBBase : public CPortBase {
public:
  static constexpr uint32_t kPrologSize = 16;
  static constexpr uint32_t kEpilogSize = 2;

  CPortUSBBase();

  // Checks, in this order: the length field against the frame size and the
  // smallest frame (kBufferSizeError), the CRC (kCRCError) and the protocol
  // identifier (kUnknownProtocol); then records and dispatches the frame.
  int OnReceive(const CBitStreamI& stream) override;
  uint32_t GetPrologSize() const override { return kPrologSize; }
  uint32_t GetEpilogSize() const override { return kEpilogSize; }
  EPortType GetType() const override { return kPortType_USB; }
  uint32_t GetPeerRecvBufferSize() const override { return 0; }
  void MsgProlog(const CProtocolBase* protocol, CBitStreamO* stream, unsigned messageID,
                 SInfoO* info) override;
  void MsgEpilog(const CProtocolBase* protocol, CBitStreamO* stream) override;
  void MsgProlog(const CProtocolBase* protocol, const CBitStreamI& stream, unsigned messageID,
                 SInfoI* info) override;
  void MsgEpilog(const CProtocolBase* protocol, const CBitStreamI& stream) override;

protected:
  SInfoI m_info;
};

}  // namespace Port
}  // namespace Quor
