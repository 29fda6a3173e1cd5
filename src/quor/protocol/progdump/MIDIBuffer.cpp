#include "quor/protocol/progdump/MIDIBuffer.h"

#include <limits>

#include "quor/MIDIStream.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

uint32_t GetPackedLength(uint32_t length) { return static_cast<uint32_t>(8ull * length / 7); }

uint32_t GetUnpackedLength(uint32_t packedLength) { return static_cast<uint32_t>((7ull * packedLength + 7) / 8); }

bool WriteMIDIBuffer(CBitStreamO* stream, const unsigned char* data, uint32_t length) {
  const uint32_t start = stream->GetPos();
  CMIDIStreamO midi(*stream);
  if (8ull * length > 7ull * midi.GetSize()) {
    return false;
  }
  for (uint32_t i = 0; i < length; ++i) {
    midi.Wr_U8(data[i]);
  }
  // No alignment: GetPos counts whole bytes only.
  stream->SetPos(start + 8 * midi.GetPos());
  return true;
}

int32_t ReadMIDIBuffer(const CArray<unsigned char>& destination, const CBitStreamI& stream, uint32_t packedLength) {
  const uint64_t count = GetUnpackedLength(packedLength);
  const uint32_t start = stream.GetPos();
  const CMIDIStreamI midi(stream);
  if (count > destination.m_count || 8 * count > 7ull * midi.GetSize() ||
      count > uint64_t{std::numeric_limits<int32_t>::max()}) {
    return -1;
  }
  for (uint64_t i = 0; i < count; ++i) {
    destination.m_data[i] = midi.Rd_U8();
  }
  stream.SetPos(start + 8 * midi.GetPos());
  return static_cast<int32_t>(count);
}

void WriteMIDIByte(CBitStreamO* stream, unsigned char value) {
  const uint32_t start = stream->GetPos();
  CMIDIStreamO midi(*stream);
  midi.Wr_U7(value & 0x7Fu);
  stream->SetPos(start + 8);
}

unsigned char ReadMIDIByte(const CBitStreamI& stream) {
  const uint32_t start = stream.GetPos();
  const CMIDIStreamI midi(stream);
  const unsigned char value = static_cast<unsigned char>(midi.Rd_U7());
  stream.SetPos(start + 8);
  return value;
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
