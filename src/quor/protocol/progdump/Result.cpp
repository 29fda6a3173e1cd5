/*
 * Maps a result code to fixed English text for display.
 */
#include "quor/protocol/progdump/Result.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

const char* GetResultString(EResult result) {
  switch (result) {
    case kResult_Success:
      return "Success";
    case kResult_FileDoesNotExist:
      return "File does not exist";
    case kResult_MemoryProtected:
      return "Memory is protected";
    case kResult_ChecksumError:
      return "Checksum error";
    case kResult_WriteError:
      return "Write error";
    case kResult_ReadError:
      return "Read error";
  }
  // Reached by a code outside the enumeration, such as 6. Without a default label, compilers can
  // warn when a new enumerator has no case.
  return "Unknown error";
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
