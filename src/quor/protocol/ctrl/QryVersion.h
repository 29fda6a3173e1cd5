#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Asks for the drum's software version. No payload.
class CQryVersion : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 0;

  explicit CQryVersion(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
