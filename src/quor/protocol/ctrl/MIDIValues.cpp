/*
 * Carries 16-bit and 32-bit values in either framing: as 7-bit groups in MIDI form, as plain
 * integers otherwise. Each MIDI value is padded to a whole byte, so the next field starts on a
 * byte boundary.
 */
#include "quor/protocol/ctrl/MIDIValues.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

namespace {

void WrAligned(CBitStreamO* stream, uint32_t value, uint32_t bits) {
  const uint32_t start = stream->GetPos();
  CMIDIStreamO midi(*stream);
  midi.Wr_U(value, bits);
  MIDIStreamO_Align(midi);
  // The MIDI stream counts bytes from start, so the outer stream is moved past them here: 24 bits
  // for a 16-bit value.
  stream->SetPos(start + 8 * midi.GetPos());
}

uint32_t RdAligned(const CBitStreamI& stream, uint32_t bits) {
  const uint32_t start = stream.GetPos();
  const CMIDIStreamI midi(stream);
  const uint32_t value = midi.Rd_U(bits);
  MIDIStreamI_Align(midi);
  stream.SetPos(start + 8 * midi.GetPos());
  return value;
}

}  // namespace

void MIDIStreamO_Align(CMIDIStreamO& stream) {
  // After 16 bits 2 are used in the last group and 5 zero bits follow, making 3 bytes; after 32
  // bits 4 are used and 3 follow, making 5.
  const uint32_t used = stream.GetBitPos() % 7;
  if (used != 0) {
    stream.Wr_U(0, 7 - used);
  }
}

void MIDIStreamI_Align(const CMIDIStreamI& stream) {
  if (stream.GetBitPos() % 7 != 0) {
    // Steps over the rest of the group without looking at the padding.
    stream.SetPos(stream.GetPos() + 1);
  }
}

void MIDIStream_Wr16(CBitStreamO* stream, unsigned short value) {
  WrAligned(stream, value, 16);
}
void MIDIStream_Wr32(CBitStreamO* stream, unsigned int value) {
  WrAligned(stream, value, 32);
}
unsigned short MIDIStream_Rd16(const CBitStreamI& stream) {
  return static_cast<unsigned short>(RdAligned(stream, 16));
}
unsigned int MIDIStream_Rd32(const CBitStreamI& stream) {
  return RdAligned(stream, 32);
}

// Takes 3 bytes in MIDI form and 2 otherwise, which the payload sizes given to the frame helpers
// must reflect.
void WrValue16(CBitStreamO* stream, uint16_t value, bool midi) {
  if (midi) {
    MIDIStream_Wr16(stream, value);
  } else {
    stream->Wr_U16(value);
  }
}

void WrValue32(CBitStreamO* stream, uint32_t value, bool midi) {
  if (midi) {
    MIDIStream_Wr32(stream, value);
  } else {
    stream->Wr_U32(value);
  }
}

uint16_t RdValue16(const CBitStreamI& stream, bool midi) {
  return midi ? MIDIStream_Rd16(stream) : stream.Rd_U16();
}

// The flag must match the frame's form, as 5 or 4 bytes are consumed and later fields would shift.
uint32_t RdValue32(const CBitStreamI& stream, bool midi) {
  return midi ? MIDIStream_Rd32(stream) : stream.Rd_U32();
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
