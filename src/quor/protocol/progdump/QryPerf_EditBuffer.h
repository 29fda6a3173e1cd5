#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Asks for the performance in the edit buffer; one byte, AND 0x7F in MIDI form.
class CQryPerf_EditBuffer : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 5;

  explicit CQryPerf_EditBuffer(CProgDumpBase& protocol);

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
