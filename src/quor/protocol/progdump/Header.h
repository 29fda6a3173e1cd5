#pragma once

#include <cstdint>

#include "quor/BitStream.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// Which header fields a data message carries, in this order. The manager
// uses kHeaderFlags_Default: header bytes 1 (bank code), 2 (location) and 4
// (the value the drum keeps with a program); no byte 3, no name.
enum EHeaderFlags : uint32_t {
  kHeader_Byte1 = 1,
  kHeader_Byte2 = 2,
  kHeader_Byte3 = 4,
  kHeader_Byte4 = 8,
  kHeader_Name = 16,
  kHeaderFlags_Default = kHeader_Byte1 | kHeader_Byte2 | kHeader_Byte4,
};

inline constexpr uint32_t kNameLength = 32;

// Bytes the selected fields take: 1 per header byte, 32 for the name.
uint32_t GetHeaderSize(uint32_t flags);

// name points at kNameLength characters; it is used only with kHeader_Name.
// Each returns the number of header bytes. The MIDI form writes every byte
// AND 0x7F; reading takes the bytes as they come, in either form.
uint32_t WriteDefaultHeader(CBitStreamO* stream, uint32_t flags, unsigned char byte1,
                            unsigned char byte2, unsigned char byte3, unsigned char byte4,
                            const char* name);
uint32_t WriteMIDIHeader(CBitStreamO* stream, uint32_t flags, unsigned char byte1,
                         unsigned char byte2, unsigned char byte3, unsigned char byte4,
                         const char* name);
uint32_t ReadDefaultHeader(const CBitStreamI& stream, uint32_t flags, unsigned char* byte1,
                           unsigned char* byte2, unsigned char* byte3, unsigned char* byte4,
                           char* name);

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
