#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/port/ProtocolID.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Answers the protocol query: a count byte, then for each protocol the drum
// speaks its identifier and version byte, in ascending identifier order. The
// bytes travel as they are in both forms.
class CRpyProtocol : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 3;

  explicit CRpyProtocol(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetSupported(Port::EProtocolID id, bool supported);
  bool IsSupported(Port::EProtocolID id) const;
  void SetVersion(Port::EProtocolID id, int version);
  int GetVersion(Port::EProtocolID id) const;

private:
  bool m_supported[Port::kProtocolCount] = {};
  int32_t m_version[Port::kProtocolCount] = {};
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
