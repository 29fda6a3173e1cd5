#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Sets the drum's serial number; 32 bits (5 7-bit-safe bytes in MIDI form).
class CReqSetSerial : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 8;

  explicit CReqSetSerial(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetSerial(uint32_t serial) { m_serial = serial; }
  uint32_t GetSerial() const { return m_serial; }

private:
  uint32_t m_serial = 0;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
