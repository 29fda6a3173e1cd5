/*
 * Maps each result code to a string literal, so the returned pointer stays valid and is never
 * freed.
 */
#include "file/Result.h"

namespace File {

const char* GetErrorString(EResult result) {
  switch (result) {
    case Success:
      return "Success";
    case Error:
      return "Error";
    case HeaderError:
      return "Header error";
    case ChecksumError:
      return "Checksum error (File seems broken)";
    case ArgumentError:
      return "Argument error";
    case FileError:
      return "File error";
    case InternalError:
      return "Internal error";
    case TagError:
      return "Tag error";
    case VersionError:
      return "Version error";
    case MemoryError:
      return "Memory error";
    case StreamReadError:
      return "Stream read error";
    case StreamEofError:
      return "Stream EOF error";
  }
  // Without a default label, a compiler can warn about an enumerator lacking a case; a value such
  // as 12 ends here.
  return "Undefined error";
}

}  // namespace File
