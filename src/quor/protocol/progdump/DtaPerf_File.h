#pragma once

#include <cstdint>

#include "quor/protocol/progdump/DtaBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// A performance in a stored location, which is what a drum program is: header
// byte 1 is the bank code (bank OR 0x40), byte 2 the location, byte 4 the
// value the drum keeps with the program; then the data block. Sent both ways.
class CDtaPerf_File : public CDtaBase {
public:
  static constexpr unsigned kID = 8;

  CDtaPerf_File(CProgDumpBase& protocol, uint32_t flags) : CDtaBase(protocol, flags, kID, true) {}

  using CDtaBase::GetHeader2;
  using CDtaBase::SetHeader2;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
