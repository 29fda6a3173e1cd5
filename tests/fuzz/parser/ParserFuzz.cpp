// Feeds CParser packet sequences. Input: packets one after the other, each a
// length then its bytes; a length byte with bit 7 set takes the next byte as
// its low half (up to 32767), so messages longer than the buffer come up.
//
// Checks that everything handed on is a well-formed message, and that what the
// listener hears does not depend on where the stream was cut: the same bytes
// as the packets given, as one packet and one byte at a time give the same
// messages and the same count of dropped ones.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ivra/midi/Parser.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CChecker : public Ivra::MIDI::IMIDIIn {
public:
  void OnOpen() override { std::abort(); }
  void OnClose() override { std::abort(); }
  void OnData(unsigned char status, unsigned char data1, unsigned char data2,
              unsigned long long) override {
    // A status byte first, never one of System Exclusive, and data bytes
    // after it; a real-time byte has none.
    if ((status & 0x80) == 0 || status == 0xF0 || status == 0xF7 || (data1 & 0x80) ||
        (data2 & 0x80) || (status >= 0xF8 && (data1 != 0 || data2 != 0))) {
      std::abort();
    }
    m_events.push_back({0, status, data1, data2});
  }
  void OnMoreData(unsigned char, unsigned char, unsigned char, unsigned long long) override {
    std::abort();
  }
  void OnError(unsigned char, unsigned char, unsigned char, unsigned long long) override {
    std::abort();
  }
  void OnLongData(const void* data, unsigned int length, unsigned long long) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Whole messages only, never longer than the buffer, and nothing but
    // data bytes between F0 and F7.
    if (length < 2 || length > Ivra::MIDI::CParser::kBufferSize || bytes[0] != 0xF0 ||
        bytes[length - 1] != 0xF7) {
      std::abort();
    }
    for (unsigned i = 1; i + 1 < length; ++i) {
      if (bytes[i] & 0x80) {
        std::abort();
      }
    }
    m_events.push_back({1});
    m_events.back().insert(m_events.back().end(), bytes, bytes + length);
  }
  void OnLongError(const void*, unsigned int, unsigned long long) override { std::abort(); }

  std::vector<Bytes> m_events;
};

struct SHeard {
  std::vector<Bytes> events;
  unsigned dropped;

  bool operator==(const SHeard& other) const {
    return events == other.events && dropped == other.dropped;
  }
};

// The stream fed in packets of the given lengths, each copied into an
// allocation of exactly its size, so that reading past a packet is caught.
SHeard Hear(const Bytes& stream, const std::vector<size_t>& lengths) {
  CChecker checker;
  Ivra::MIDI::CParser parser(&checker);
  uint64_t time = 0;
  size_t at = 0;
  for (size_t length : lengths) {
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[length > 0 ? length : 1]);
    std::copy(stream.begin() + static_cast<std::ptrdiff_t>(at),
              stream.begin() + static_cast<std::ptrdiff_t>(at + length), copy.get());
    at += length;
    const Ivra::MIDI::MIDIPacket midi{++time, static_cast<uint32_t>(length), copy.get()};
    parser.HandlePacket(&midi);
  }
  return {std::move(checker.m_events), parser.GetDropCount()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes stream;
  std::vector<size_t> lengths;
  size_t at = 0;
  while (at < size) {
    size_t length = data[at++];
    if ((length & 0x80) && at < size) {
      length = ((length & 0x7F) << 8) | data[at++];
    }
    if (length > size - at) {
      length = size - at;
    }
    stream.insert(stream.end(), data + at, data + at + length);
    lengths.push_back(length);
    at += length;
  }
  const SHeard given = Hear(stream, lengths);
  if (!(Hear(stream, {stream.size()}) == given) ||
      !(Hear(stream, std::vector<size_t>(stream.size(), 1)) == given)) {
    std::abort();
  }
  return 0;
}
