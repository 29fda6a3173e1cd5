#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "ivra/midi/Parser.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct SEvent {
  bool sysEx;
  Bytes bytes;  // short messages: status, data 1, data 2
  unsigned long long timestamp;

  bool operator==(const SEvent& other) const {
    return sysEx == other.sysEx && bytes == other.bytes && timestamp == other.timestamp;
  }
};

std::ostream& operator<<(std::ostream& out, const SEvent& event) {
  out << (event.sysEx ? "SysEx" : "Short") << "@" << event.timestamp << "[";
  for (unsigned char byte : event.bytes) {
    out << " " << std::hex << static_cast<int>(byte) << std::dec;
  }
  return out << " ]";
}

class CRecorder : public Ivra::MIDI::IMIDIIn {
public:
  void OnOpen() override { ADD_FAILURE() << "OnOpen"; }
  void OnClose() override { ADD_FAILURE() << "OnClose"; }
  void OnData(unsigned char status, unsigned char data1, unsigned char data2,
              unsigned long long timestamp) override {
    events.push_back({false, {status, data1, data2}, timestamp});
  }
  void OnMoreData(unsigned char, unsigned char, unsigned char, unsigned long long) override {
    ADD_FAILURE() << "OnMoreData";
  }
  void OnError(unsigned char, unsigned char, unsigned char, unsigned long long) override {
    ADD_FAILURE() << "OnError";
  }
  void OnLongData(const void* data, unsigned int length, unsigned long long timestamp) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    events.push_back({true, Bytes(bytes, bytes + length), timestamp});
  }
  void OnLongError(const void*, unsigned int, unsigned long long) override {
    ADD_FAILURE() << "OnLongError";
  }

  std::vector<SEvent> events;
};

struct SPacket {
  Bytes bytes;
  unsigned long long timestamp;
};

void Feed(Ivra::MIDI::CParser& parser, const SPacket& packet) {
  const Ivra::MIDI::MIDIPacket midi{packet.timestamp, static_cast<uint32_t>(packet.bytes.size()),
                                    packet.bytes.data()};
  parser.HandlePacket(&midi);
}

Bytes Message(size_t length) {
  // F0, data bytes counting up, F7.
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<unsigned char>(i % 0x80);
  }
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

const Bytes kFrame = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7};
const Bytes kOther = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x06, 0x00, 0x08, 0xF7};
const Bytes k4096 = Message(4096);
const Bytes k4097 = Message(4097);
const Bytes k5000 = Message(5000);

struct SCase {
  std::string name;
  std::vector<SPacket> packets;
  std::vector<SEvent> expected;
};

const std::vector<SCase>& Cases() {
  static const std::vector<SCase> cases = {
      {"whole message in one packet", {{kFrame, 7}}, {{true, kFrame, 7}}},
      {"split over two packets, the second one's time",
       {{Slice(kFrame, 0, 4), 1}, {Slice(kFrame, 4, 9), 2}},
       {{true, kFrame, 2}}},
      {"split over three packets, clock byte before the third",
       {{Slice(kFrame, 0, 3), 1}, {Slice(kFrame, 3, 6), 2}, {{0xF8}, 3}, {Slice(kFrame, 6, 9), 4}},
       {{false, {0xF8, 0, 0}, 3}, {true, kFrame, 4}}},
      {"cut into 3-byte packets like USB MIDI",
       {{Slice(kOther, 0, 3), 1},
        {Slice(kOther, 3, 6), 1},
        {Slice(kOther, 6, 9), 1},
        {Slice(kOther, 9, 10), 5}},
       {{true, kOther, 5}}},
      {"unfinished message dropped for a new whole one",
       {{Slice(kFrame, 0, 5), 1}, {kOther, 2}},
       {{true, kOther, 2}}},
      {"unfinished message dropped for a new split one",
       {{Slice(kFrame, 0, 5), 1}, {Slice(kOther, 0, 4), 2}, {Slice(kOther, 4, 10), 3}},
       {{true, kOther, 3}}},
      {"lone end byte delivers nothing", {{{0xF7}, 1}}, {}},
      {"end byte alone finishes the message",
       {{Slice(kFrame, 0, 8), 1}, {{0xF7}, 2}},
       {{true, kFrame, 2}}},
      {"program change has two bytes", {{{0xC0, 0x05}, 1}}, {{false, {0xC0, 0x05, 0}, 1}}},
      {"clock byte alone", {{{0xF8}, 1}}, {{false, {0xF8, 0, 0}, 1}}},
      {"bytes after the third are not looked at",
       {{{0x90, 0x40, 0x7F, 0x11}, 1}},
       {{false, {0x90, 0x40, 0x7F}, 1}}},
      {"data byte while idle stands as status", {{{0x40, 0x7F}, 1}}, {{false, {0x40, 0x7F, 0}, 1}}},
      {"note on between pieces is short, the message goes on",
       {{Slice(kFrame, 0, 4), 1}, {{0x90, 0x3C, 0x64}, 2}, {Slice(kFrame, 4, 9), 3}},
       {{false, {0x90, 0x3C, 0x64}, 2}, {true, kFrame, 3}}},
      {"status byte inside a continuation is copied",
       {{Slice(kFrame, 0, 4), 1}, {{0x07, 0xF8, 0x02, 0x4F, 0xF7}, 2}},
       {{true, {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0xF8, 0x02, 0x4F, 0xF7}, 2}}},
      {"empty packet changes nothing",
       {{Slice(kFrame, 0, 4), 1}, {{}, 2}, {Slice(kFrame, 4, 9), 3}},
       {{true, kFrame, 3}}},
      {"4096 bytes fill the buffer exactly",
       {{Slice(k4096, 0, 4000), 1}, {Slice(k4096, 4000, 4096), 2}},
       {{true, k4096, 2}}},
      {"4097 bytes are dropped, rest passed over up to F7",
       {{Slice(k4097, 0, 4000), 1}, {Slice(k4097, 4000, 4097), 2}, {kFrame, 3}},
       {{true, kFrame, 3}}},
      {"too long message: its later pieces are passed over, real time still comes through",
       {{Slice(k5000, 0, 4090), 1},
        {Slice(k5000, 4090, 4100), 2},
        {{0xF8}, 3},
        {Slice(k5000, 4100, 4200), 4},
        {Slice(k5000, 4200, 5000), 5},
        {{0xC0, 0x01}, 6}},
       {{false, {0xF8, 0, 0}, 3}, {false, {0xC0, 0x01, 0}, 6}}},
      {"too long message abandoned for a new F0",
       {{Slice(k5000, 0, 4000), 1}, {Slice(k5000, 4000, 4500), 2}, {kFrame, 3}},
       {{true, kFrame, 3}}},
      {"first packet longer than the buffer",
       {{Slice(k5000, 0, 4500), 1}, {Slice(k5000, 4500, 5000), 2}, {kFrame, 3}},
       {{true, kFrame, 3}}},
      {"whole message longer than the buffer passes uncopied", {{k4097, 1}}, {{true, k4097, 1}}},
  };
  return cases;
}

void PrintTo(const SCase& reassembly, std::ostream* out) {
  *out << reassembly.name;
}

class CParserCase : public testing::TestWithParam<SCase> {};

TEST_P(CParserCase, DeliversWhatTheListenerExpects) {
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  for (const SPacket& packet : GetParam().packets) {
    Feed(parser, packet);
  }
  EXPECT_EQ(GetParam().expected, recorder.events);
}

std::string CaseName(const testing::TestParamInfo<SCase>& info) {
  std::string name;
  for (char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Reassembly, CParserCase, testing::ValuesIn(Cases()), CaseName);

// Every way of cutting a frame into two or three pieces gives the frame back.
TEST(CParser, AnySplitOfAFrameGivesItBackOnce) {
  for (size_t first = 1; first < kOther.size(); ++first) {
    for (size_t second = first; second < kOther.size(); ++second) {
      CRecorder recorder;
      Ivra::MIDI::CParser parser(&recorder);
      Feed(parser, {Slice(kOther, 0, first), 1});
      if (second > first) {
        Feed(parser, {Slice(kOther, first, second), 2});
      }
      Feed(parser, {Slice(kOther, second, kOther.size()), 3});
      ASSERT_EQ(1u, recorder.events.size()) << first << "/" << second;
      EXPECT_EQ((SEvent{true, kOther, 3}), recorder.events[0]) << first << "/" << second;
    }
  }
}

TEST(CParser, ResetDropsTheMessageBeingPutTogether) {
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  Feed(parser, {Slice(kFrame, 0, 4), 1});
  parser.Reset();
  Feed(parser, {Slice(kFrame, 4, 9), 2});
  // The rest now begins with a data byte and nothing is being put together.
  ASSERT_EQ(1u, recorder.events.size());
  EXPECT_FALSE(recorder.events[0].sysEx);
}

TEST(CParser, PredicatesFollowTheAssemblyState) {
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  const Bytes data = {0x12, 0x34};
  const Ivra::MIDI::MIDIPacket whole{0, static_cast<uint32_t>(kFrame.size()), kFrame.data()};
  const Ivra::MIDI::MIDIPacket piece{0, 2, data.data()};
  EXPECT_TRUE(Ivra::MIDI::CParser::IsPacketCompleteSysEx(&whole));
  EXPECT_FALSE(Ivra::MIDI::CParser::IsPacketCompleteSysEx(&piece));
  EXPECT_FALSE(parser.IsPacketSysExData(&piece));
  Feed(parser, {Slice(kFrame, 0, 4), 1});
  EXPECT_TRUE(parser.IsPacketSysExData(&piece));
}

}  // namespace
