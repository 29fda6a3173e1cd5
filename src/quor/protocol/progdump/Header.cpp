/*
 * Writes, reads and measures the optional fields in front of a data block. One flag word selects
 * the fields, and nothing in the bytes tells which are present, so both ends must use the same
 * flags. Both writers share one loop and differ in the mask alone, which keeps the size equal in
 * either form.
 */
#include "quor/protocol/progdump/Header.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

namespace {

uint32_t WriteHeader(CBitStreamO* stream, uint32_t flags, const unsigned char (&bytes)[4],
                     const char* name, unsigned char mask) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    // The flag bits follow the byte order: i = 2 tests 1 << 2 = 4, which is kHeader_Byte3.
    if (flags & (kHeader_Byte1 << i)) {
      stream->Wr_U8(bytes[i] & mask);
      ++count;
    }
  }
  if (flags & kHeader_Name) {
    for (uint32_t i = 0; i < kNameLength; ++i) {
      stream->Wr_U8(static_cast<unsigned char>(name[i]) & mask);
    }
    count += kNameLength;
  }
  return count;
}

}  // namespace

uint32_t GetHeaderSize(uint32_t flags) {
  uint32_t size = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    // The default flags are 1 + 2 + 8 = 11, so the loop adds 1 + 1 + 0 + 1 = 3; the name bit lies
    // beyond it and is handled below.
    size += (flags >> i) & 1u;
  }
  return size + ((flags & kHeader_Name) ? kNameLength : 0);
}

uint32_t WriteDefaultHeader(CBitStreamO* stream, uint32_t flags, unsigned char byte1,
                            unsigned char byte2, unsigned char byte3, unsigned char byte4,
                            const char* name) {
  return WriteHeader(stream, flags, {byte1, byte2, byte3, byte4}, name, 0xFF);
}

uint32_t WriteMIDIHeader(CBitStreamO* stream, uint32_t flags, unsigned char byte1,
                         unsigned char byte2, unsigned char byte3, unsigned char byte4,
                         const char* name) {
  return WriteHeader(stream, flags, {byte1, byte2, byte3, byte4}, name, 0x7F);
}

uint32_t ReadDefaultHeader(const CBitStreamI& stream, uint32_t flags, unsigned char* byte1,
                           unsigned char* byte2, unsigned char* byte3, unsigned char* byte4,
                           char* name) {
  unsigned char* const bytes[4] = {byte1, byte2, byte3, byte4};
  uint32_t count = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    // A field that is not selected takes no byte from the stream, and the caller's variable keeps
    // its value.
    if (flags & (kHeader_Byte1 << i)) {
      *bytes[i] = stream.Rd_U8();
      ++count;
    }
  }
  if (flags & kHeader_Name) {
    for (uint32_t i = 0; i < kNameLength; ++i) {
      // All 32 characters are copied and no zero is added, so the caller must limit the length
      // itself.
      name[i] = static_cast<char>(stream.Rd_U8());
    }
    count += kNameLength;
  }
  return count;
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
