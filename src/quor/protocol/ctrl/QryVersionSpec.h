#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Asks for the version and build; its one byte is the query's argument
// (the handshake sends 0) and travels as it is.
class CQryVersionSpec : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 6;

  explicit CQryVersionSpec(CCtrlBase& protocol);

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
