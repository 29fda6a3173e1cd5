#pragma once

#include <cstdint>

namespace Quor {
namespace Protocol {
namespace ProgDump {

// The result byte of a performance-file acknowledgement.
enum EResult : uint32_t {
  kResult_Success = 0,
  kResult_FileDoesNotExist = 1,  // also: the queried location is empty
  kResult_MemoryProtected = 2,
  kResult_ChecksumError = 3,
  kResult_WriteError = 4,
  kResult_ReadError = 5,
};

// "Unknown error" for any code not in the list.
const char* GetResultString(EResult result);

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
