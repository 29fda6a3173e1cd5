#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Asks for the performance (the program) in a stored location: bank code
// (bank OR 0x40) and location, each AND 0x7F in MIDI form. The drum answers
// with the data, or with an acknowledgement when the location is empty.
class CQryPerf_File : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 7;

  explicit CQryPerf_File(CProgDumpBase& protocol);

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
