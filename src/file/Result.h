#pragma once

namespace File {

// Results of the program-file streams.
enum EResult {
  Success = 0,
  Error = 1,
  HeaderError = 2,
  ChecksumError = 3,
  ArgumentError = 4,
  FileError = 5,
  InternalError = 6,
  TagError = 7,
  VersionError = 8,
  MemoryError = 9,
  StreamReadError = 10,
  StreamEofError = 11,
};

// "Undefined error" for a value outside the enumeration.
[[nodiscard]] const char* GetErrorString(EResult result);

}  // namespace File
