#pragma once

#include <cstdint>

#include "quor/protocol/progdump/DtaBase.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// A patch in the drum's edit buffer: header bytes 1, 3 and 4 (byte 2 travels
// as 0), the name, and the data block.
class CDtaPatch_EditBuffer : public CDtaBase {
public:
  static constexpr unsigned kID = 2;

  CDtaPatch_EditBuffer(CProgDumpBase& protocol, uint32_t flags)
      : CDtaBase(protocol, flags, kID, false) {}
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
