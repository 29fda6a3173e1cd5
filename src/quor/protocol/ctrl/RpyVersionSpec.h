#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"
#include "quor/protocol/ctrl/Result.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Answers the version query: a result byte as it is, then version and build
// (3 7-bit-safe bytes each in MIDI form, 2 plain bytes otherwise). Until read,
// it says that no version is known.
class CRpyVersionSpec : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 7;

  explicit CRpyVersionSpec(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetResult(EResult result) { m_result = result; }
  EResult GetResult() const { return m_result; }
  void SetVersion(unsigned short version) { m_version = version; }
  unsigned short GetVersion() const { return m_version; }
  void SetBuild(unsigned short build) { m_build = build; }
  unsigned short GetBuild() const { return m_build; }

private:
  EResult m_result = kResult_NoVersion;
  uint16_t m_version = 0xFFFF;
  uint16_t m_build = 0xFFFF;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
