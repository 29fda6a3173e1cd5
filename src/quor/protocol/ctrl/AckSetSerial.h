#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Answers a serial-number request with one result byte, as it is.
class CAckSetSerial : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 9;

  explicit CAckSetSerial(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetResult(uint8_t result) { m_result = result; }
  uint8_t GetResult() const { return m_result; }

private:
  uint8_t m_result = 0;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
