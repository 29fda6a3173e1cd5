#include "quor/protocol/progdump/MIDIBuffer.h"

#include <limits>

#include "quor/MIDIStream.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

uint32_t GetPackedLength(uint32_t length) {
  return static_cast<uint32_t>(8ull * length / 7);
}

uint32_t GetUnpackedLength(uint32_t packedLength) {
  return static_cast<uint32_t>((7ull * packedLength + 7) / 8);
}

namespace {
// A run of 7 bytes fills exactly 8 seven-bit bytes, so whole runs move with
// shifts; the MIDI-safe stream takes the rest. The bytes are the same as the
// stream's, field by field: every bit of a whole run's bytes is written.
constexpr uint32_t kRun = 7;
constexpr uint32_t kPackedRun = 8;
}  // namespace

bool WriteMIDIBuffer(CBitStreamO* stream, const unsigned char* data, uint32_t length) {
  const uint32_t start = stream->GetPos();
  CMIDIStreamO midi(*stream);
  if (8ull * length > 7ull * midi.GetSize()) {
    return false;
  }
  unsigned char* out = midi.GetBuffer();
  uint32_t i = 0;
  for (; i + kRun <= length; i += kRun, out += kPackedRun) {
    uint64_t bits = 0;
    for (uint32_t k = 0; k < kRun; ++k) {
      bits = (bits << 8) | data[i + k];
    }
    for (uint32_t k = 0; k < kPackedRun; ++k) {
      out[k] = static_cast<unsigned char>((bits >> (7 * (kPackedRun - 1 - k))) & 0x7F);
    }
  }
  midi.SetPos(i / kRun * kPackedRun);
  for (; i < length; ++i) {
    midi.Wr_U8(data[i]);
  }
  // No alignment: GetPos counts whole bytes only.
  stream->SetPos(start + 8 * midi.GetPos());
  return true;
}

int32_t ReadMIDIBuffer(const CArray<unsigned char>& destination, const CBitStreamI& stream,
                       uint32_t packedLength) {
  const uint64_t count = GetUnpackedLength(packedLength);
  const uint32_t start = stream.GetPos();
  const CMIDIStreamI midi(stream);
  if (count > destination.m_count || 8 * count > 7ull * midi.GetSize() ||
      count > uint64_t{std::numeric_limits<int32_t>::max()}) {
    return -1;
  }
  const unsigned char* in = midi.GetBuffer();
  uint64_t i = 0;
  for (; i + kRun <= count; i += kRun, in += kPackedRun) {
    uint64_t bits = 0;
    for (uint32_t k = 0; k < kPackedRun; ++k) {
      bits = (bits << 7) | (in[k] & 0x7Fu);
    }
    for (uint32_t k = 0; k < kRun; ++k) {
      destination.m_data[i + k] = static_cast<unsigned char>(bits >> (8 * (kRun - 1 - k)));
    }
  }
  midi.SetPos(static_cast<uint32_t>(i / kRun * kPackedRun));
  for (; i < count; ++i) {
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
