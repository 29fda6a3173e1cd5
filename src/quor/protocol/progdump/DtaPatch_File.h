#pragma once

#include <cstdint>

#include "quor/protocol/progdump/DtaBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// A patch in a stored location: header bytes 1 to 4, the name, the data block.
class CDtaPatch_File : public CDtaBase {
public:
  static constexpr unsigned kID = 4;

  CDtaPatch_File(CProgDumpBase& protocol, uint32_t flags) : CDtaBase(protocol, flags, kID, true) {}

  using CDtaBase::GetHeader2;
  using CDtaBase::SetHeader2;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
