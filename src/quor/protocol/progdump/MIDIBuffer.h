#pragma once

#include <cstdint>

#include "quor/Array.h"
#include "quor/BitStream.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// A data block travels as its bytes' bits run continuously through the seven
// low bits of the frame's bytes. Only whole 7-bit bytes count: for a block
// whose bit count is not a multiple of 7 the partly filled last byte is left
// for the check byte that follows, so the last n mod 7 data bits are not
// transmitted. The drum packs and unpacks its blocks the same way.

// Frame bytes a block of n bytes occupies: floor(8n / 7).
uint32_t GetPackedLength(uint32_t length);
// Bytes a block of a packed bytes unpacks to: (7a + 7) / 8.
uint32_t GetUnpackedLength(uint32_t packedLength);

// Writes the block at the stream's position (a byte boundary) and moves the
// stream past the bytes that count. Refuses with false, writing nothing, when
// the block's bytes (the partly filled one included) would not fit the
// stream's buffer.
[[nodiscard]] bool WriteMIDIBuffer(CBitStreamO* stream, const unsigned char* data, uint32_t length);

// Unpacks a block of packedLength bytes from the stream's position into the
// destination and moves the stream past the bytes consumed; returns the
// number of bytes unpacked. The low bits of the last byte come from the byte
// after the block (the frame's check byte). Refuses with -1, touching
// nothing, when the unpacked block would not fit the destination or the bits
// it needs run past the end of the stream.
[[nodiscard]] int32_t ReadMIDIBuffer(const CArray<unsigned char>& destination,
                                     const CBitStreamI& stream, uint32_t packedLength);

// One byte's 7 low bits as one 7-bit-safe byte; the stream moves one byte.
void WriteMIDIByte(CBitStreamO* stream, unsigned char value);
unsigned char ReadMIDIByte(const CBitStreamI& stream);

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
