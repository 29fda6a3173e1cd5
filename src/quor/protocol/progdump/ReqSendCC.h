#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Asks the drum to send its controller values; one byte, in MIDI form its 7
// low bits as one 7-bit-safe byte.
class CReqSendCC : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 0;

  explicit CReqSendCC(CProgDumpBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetValue(unsigned char value) { m_value = value; }
  unsigned char GetValue() const { return m_value; }

private:
  unsigned char m_value = 0;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
