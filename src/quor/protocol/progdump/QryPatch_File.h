#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Asks for the patch in a stored location: bank code and location, each AND
// 0x7F in MIDI form.
class CQryPatch_File : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 3;

  explicit CQryPatch_File(CProgDumpBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetBank(unsigned char bank) { m_bank = bank; }
  unsigned char GetBank() const { return m_bank; }
  void SetLocation(unsigned char location) { m_location = location; }
  unsigned char GetLocation() const { return m_location; }

private:
  unsigned char m_bank = 0;
  unsigned char m_location = 0;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
