// Feeds CParser packet sequences. Input: packets one after the other, each a
// length then its bytes; a length byte with bit 7 set takes the next byte as
// its low half (up to 32767), so messages longer than the buffer come up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ivra/midi/Parser.h"

namespace {

class CChecker : public Ivra::MIDI::IMIDIIn {
public:
  void OnOpen() override { std::abort(); }
  void OnClose() override { std::abort(); }
  void OnData(unsigned char, unsigned char, unsigned char, unsigned long long) override {}
  void OnMoreData(unsigned char, unsigned char, unsigned char, unsigned long long) override {
    std::abort();
  }
  void OnError(unsigned char, unsigned char, unsigned char, unsigned long long) override {
    std::abort();
  }
  void OnLongData(const void* data, unsigned int length, unsigned long long) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Whole messages only, and one put together never outgrows the buffer
    // (a message whole in one packet may be longer: it is not copied).
    if (length < 2 || bytes[0] != 0xF0 || bytes[length - 1] != 0xF7 ||
        (length > Ivra::MIDI::CParser::kBufferSize && length != m_packetLength)) {
      std::abort();
    }
    unsigned sum = 0;
    for (unsigned i = 0; i < length; ++i) {
      sum += bytes[i];  // every byte is read, so a bad one is found
    }
    m_sum += sum;
  }
  void OnLongError(const void*, unsigned int, unsigned long long) override { std::abort(); }

  unsigned m_packetLength = 0;
  unsigned m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CChecker checker;
  Ivra::MIDI::CParser parser(&checker);
  size_t at = 0;
  std::vector<uint8_t> packet;
  while (at < size) {
    size_t length = data[at++];
    if ((length & 0x80) && at < size) {
      length = ((length & 0x7F) << 8) | data[at++];
    }
    if (length > size - at) {
      length = size - at;
    }
    // A copy of just these bytes, so reading past the packet is caught.
    packet.assign(data + at, data + at + length);
    at += length;
    const Ivra::MIDI::MIDIPacket midi{at, static_cast<uint32_t>(packet.size()), packet.data()};
    checker.m_packetLength = static_cast<unsigned>(packet.size());
    parser.HandlePacket(&midi);
  }
  return 0;
}
