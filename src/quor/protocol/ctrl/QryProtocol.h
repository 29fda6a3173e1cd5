#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Asks for the list of protocols the drum speaks. No payload.
class CQryProtocol : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 2;

  explicit CQryProtocol(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
