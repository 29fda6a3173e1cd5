#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"
#include "quor/protocol/progdump/Result.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Answers a stored performance, or a query that found no data: bank code,
// location and result, each AND 0x7F in MIDI form.
class CAckPerf_File : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 9;

  explicit CAckPerf_File(CProgDumpBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetBank(unsigned char bank) { m_bank = bank; }
  unsigned char GetBank() const { return m_bank; }
  void SetLocation(unsigned char location) { m_location = location; }
  unsigned char GetLocation() const { return m_location; }
  void SetResult(EResult result) { m_result = result; }
  EResult GetResult() const { return m_result; }

private:
  unsigned char m_bank = 0;
  unsigned char m_location = 0;
  EResult m_result = kResult_Success;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
