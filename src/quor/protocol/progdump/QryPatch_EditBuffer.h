#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Asks for the patch in the edit buffer; one byte, in MIDI form its 7 low bits
// as one 7-bit-safe byte.
class CQryPatch_EditBuffer : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 1;

  explicit CQryPatch_EditBuffer(CProgDumpBase& protocol);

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
