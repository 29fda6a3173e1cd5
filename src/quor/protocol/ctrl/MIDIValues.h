#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/MIDIStream.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// 16-bit and 32-bit values in 7-bit-safe form: the value's bits run through
// the seven low bits of as many bytes as they need, the last byte completed
// by zero bits (16 bits in 3 bytes, 32 bits in 5). The bit stream stands at
// a byte boundary and is moved past the bytes used.
inline constexpr uint32_t kMIDISize16 = 3;
inline constexpr uint32_t kMIDISize32 = 5;

void MIDIStream_Wr16(CBitStreamO* stream, unsigned short value);
void MIDIStream_Wr32(CBitStreamO* stream, unsigned int value);
unsigned short MIDIStream_Rd16(const CBitStreamI& stream);
unsigned int MIDIStream_Rd32(const CBitStreamI& stream);
// Completes the partly used byte with zero bits, respectively skips them.
void MIDIStreamO_Align(CMIDIStreamO& stream);
void MIDIStreamI_Align(const CMIDIStreamI& stream);

// The same values in the frame's form: 7-bit-safe in MIDI form, plain
// big-endian bytes otherwise.
void WrValue16(CBitStreamO* stream, uint16_t value, bool midi);
void WrValue32(CBitStreamO* stream, uint32_t value, bool midi);
uint16_t RdValue16(const CBitStreamI& stream, bool midi);
uint32_t RdValue32(const CBitStreamI& stream, bool midi);

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
