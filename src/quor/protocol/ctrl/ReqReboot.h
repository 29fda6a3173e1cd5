#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Asks the drum to reboot; its byte travels AND 0x7F in both forms.
class CReqReboot : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 4;

  explicit CReqReboot(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetValue(uint8_t value) { m_value = value; }
  uint8_t GetValue() const { return m_value; }

private:
  uint8_t m_value = 0;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
