#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Asks the drum to boot; one 32-bit value (5 7-bit-safe bytes in MIDI form).
class CReqBoot : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 5;

  explicit CReqBoot(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetValue(uint32_t value) { m_value = value; }
  uint32_t GetValue() const { return m_value; }

private:
  uint32_t m_value = 0;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
