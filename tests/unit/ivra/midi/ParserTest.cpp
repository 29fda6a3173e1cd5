/*
 * Feeds MIDI packets to CParser and compares what its listener hears with what is expected. One
 * table, run by CParserCase, fixes the packets and their time stamps; the other, run by
 * CParserStream, holds plain byte streams that are cut at many places and must give the same
 * events and drop count each time. Feed turns bytes into a packet, CRecorder writes down the
 * callbacks, and Reassemble joins the two for a run with a new parser. The single tests at the end
 * cover overlong messages, Reset and the predicates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "ivra/midi/Parser.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One callback as the listener got it, short or System Exclusive.
struct SEvent {
  bool sysEx;
  Bytes bytes;  // short messages: status, data 1, data 2
  unsigned long long timestamp;

  // The time stamp takes part, so lists that should match whatever the time must have it set to
  // zero on both sides, as Untimed, Long and Short do.
  bool operator==(const SEvent& other) const {
    return sysEx == other.sysEx && bytes == other.bytes && timestamp == other.timestamp;
  }
};

// Used by the test library to show events when a comparison fails.
std::ostream& operator<<(std::ostream& out, const SEvent& event) {
  out << (event.sysEx ? "SysEx" : "Short") << "@" << event.timestamp << "[";
  for (unsigned char byte : event.bytes) {
    // The cast makes the byte print as a number and not as a character. Going back to decimal
    // keeps the next event's time stamp from coming out in hex.
    out << " " << std::hex << static_cast<int>(byte) << std::dec;
  }
  return out << " ]";
}

// Keeps short and long messages in one list, so that their order relative to each other is checked
// too. The callbacks that no test expects fail the test when called.
class CRecorder : public Ivra::MIDI::IMIDIIn {
public:
  void OnOpen() override { ADD_FAILURE() << "OnOpen"; }
  void OnClose() override { ADD_FAILURE() << "OnClose"; }
  void OnData(unsigned char status, unsigned char data1, unsigned char data2,
              unsigned long long timestamp) override {
    // Three bytes are kept whatever the message's real length, which is why a lone clock byte is
    // expected as F8 00 00.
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
    // Copies the bytes, so the record does not depend on the parser's buffer after this call
    // returns.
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

// The MIDIPacket only points at the bytes of packet, and callers often pass a temporary. Whatever
// the parser needs for a later packet it must have copied by the time HandlePacket returns.
void Feed(Ivra::MIDI::CParser& parser, const SPacket& packet) {
  const Ivra::MIDI::MIDIPacket midi{packet.timestamp, static_cast<uint32_t>(packet.bytes.size()),
                                    packet.bytes.data()};
  parser.HandlePacket(&midi);
}

// The length must be at least 2 to hold both the F0 and the F7. Message(4) is F0 01 02 F7.
Bytes Message(size_t length) {
  // F0, data bytes counting up, F7.
  Bytes bytes(length);
  // The remainder keeps data bytes below 0x80, since a byte with bit 7 set would be a status byte
  // and end the message. In Message(300) byte 127 is 7F and byte 128 starts again at 00.
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<unsigned char>(i % 0x80);
  }
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

// Takes from up to but not including to; equal values give an empty piece. Both must lie within
// bytes, and from must not be past to. Slice(kFrame, 0, 4) is F0 7D 7F 7F.
Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// These two share their first six bytes and then differ in content and length (9 and 10 bytes), so
// a mix of both would not pass for either.
const Bytes kFrame = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7};
const Bytes kOther = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x06, 0x00, 0x08, 0xF7};
// The parser's buffer holds 4096 bytes: the first message just fits, the second is one byte too
// long and the third is far too long.
const Bytes k4096 = Message(4096);
const Bytes k4097 = Message(4097);
const Bytes k5000 = Message(5000);

struct SCase {
  std::string name;
  std::vector<SPacket> packets;
  std::vector<SEvent> expected;
};

// A message as the drum's replies are on the wire, cut where the ALSA
// sequencer cuts System Exclusive from hardware: into 256-byte events.
const Bytes k292 = Message(292);
constexpr size_t kAlsaEvent = 256;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

// Without its F7, as when the end of a message is lost.
Bytes Unfinished(const Bytes& message) {
  return Slice(message, 0, message.size() - 1);
}

// A finished System Exclusive message carries the time of the packet that brought its F7: pieces
// at times 1 and 2 give one event at time 2. A real-time byte is told at once with its own
// packet's time, so it comes before the message it interrupts.
const std::vector<SCase>& Cases() {
  // Built on the first call, from the byte constants defined above it.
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
      {"data bytes without a status byte are ignored", {{{0x40, 0x7F}, 1}}, {}},
      {"short message cut into packets",
       {{{0x90}, 1}, {{0x3C}, 2}, {{0x64}, 3}},
       {{false, {0x90, 0x3C, 0x64}, 3}}},
      {"note on between pieces ends the unfinished message",
       {{Slice(kFrame, 0, 4), 1}, {{0x90, 0x3C, 0x64}, 2}, {Slice(kFrame, 4, 9), 3}},
       {{false, {0x90, 0x3C, 0x64}, 2}}},
      {"real-time byte inside a continuation stands by itself, the message goes on",
       {{Slice(kFrame, 0, 4), 1}, {{0x07, 0xF8, 0x02, 0x4F, 0xF7}, 2}},
       {{false, {0xF8, 0, 0}, 2}, {true, {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x02, 0x4F, 0xF7}, 2}}},
      {"empty packet changes nothing",
       {{Slice(kFrame, 0, 4), 1}, {{}, 2}, {Slice(kFrame, 4, 9), 3}},
       {{true, kFrame, 3}}},
      // An ALSA input that joins pieces (RtMidi's did) adds an event that
      // arrives between two pieces to the unfinished message and hands the
      // rest on as a message of its own.
      {"ALSA: clock after the first 256 bytes of a reply",
       {{Join({Slice(k292, 0, kAlsaEvent), {0xF8}}), 1}, {Slice(k292, kAlsaEvent, 292), 2}},
       {{false, {0xF8, 0, 0}, 1}, {true, k292, 2}}},
      {"ALSA: active sensing at byte 256 of a reply",
       {{Join({Slice(k292, 0, kAlsaEvent), {0xFE}, Slice(k292, kAlsaEvent, 292)}), 1}},
       {{false, {0xFE, 0, 0}, 1}, {true, k292, 1}}},
      {"ALSA: a message whose end was lost, then a good one, in one packet",
       {{Join({Unfinished(Message(300)), Message(248)}), 1}},
       {{true, Message(248), 1}}},
      // A JACK input that joins pieces (RtMidi's did) glues a clock event
      // between two pieces into the message.
      {"JACK: clock event glued into a reply",
       {{Join({Slice(k292, 0, 100), {0xF8}, Slice(k292, 100, 292)}), 4}},
       {{false, {0xF8, 0, 0}, 4}, {true, k292, 4}}},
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
      // However the backend cut it.
      {"whole message longer than the buffer is dropped too",
       {{Join({k4097, kFrame}), 1}},
       {{true, kFrame, 1}}},
  };
  return cases;
}

// Found by the test library through the argument's type; without it a failing case would be shown
// as raw bytes and not by name.
void PrintTo(const SCase& reassembly, std::ostream* out) {
  *out << reassembly.name;
}

class CParserCase : public testing::TestWithParam<SCase> {};

// One parser takes all packets of a case, so an unfinished message carries over from packet to
// packet. The comparison comes after the last one and includes the time stamps.
TEST_P(CParserCase, DeliversWhatTheListenerExpects) {
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  for (const SPacket& packet : GetParam().packets) {
    Feed(parser, packet);
  }
  EXPECT_EQ(GetParam().expected, recorder.events);
}

// The test library accepts only letters, digits and underscores here, and each name once. "ALSA:
// clock" becomes "ALSA__clock", so two cases that differ only in punctuation would collide.
std::string CaseName(const testing::TestParamInfo<SCase>& info) {
  std::string name;
  for (char c : info.param.name) {
    // isalnum is undefined for negative values, which a plain char can have; hence the cast.
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Reassembly, CParserCase, testing::ValuesIn(Cases()), CaseName);

// Byte streams and what the listener hears of them, whatever packets they come
// in: cut anywhere, with real-time bytes anywhere. Time stamps are left out.
struct SStream {
  std::string name;
  Bytes bytes;
  // Made with Long and Short, whose time stamps are zero.
  std::vector<SEvent> expected;
  unsigned dropped;  // messages begun and not handed on
};

SEvent Long(const Bytes& bytes) {
  return {true, bytes, 0};
}
// Data bytes that a message does not have stay 0, as the listener gets them: Short(0xC3, 0x05)
// stands for C3 05 00.
SEvent Short(unsigned char status, unsigned char data1 = 0, unsigned char data2 = 0) {
  return {false, {status, data1, data2}, 0};
}

// The drop count goes up when a begun message, long or short, is cut off: 90 3C followed by C0 05
// drops one and delivers one. Stray data bytes and an F7 with nothing begun do not count, nor do
// real-time bytes, which leave the message around them intact.
const std::vector<SStream>& Streams() {
  static const std::vector<SStream> streams = {
      {"a frame", kFrame, {Long(kFrame)}, 0},
      {"two frames back to back", Join({kFrame, kOther}), {Long(kFrame), Long(kOther)}, 0},
      {"an empty message", {0xF0, 0xF7}, {Long({0xF0, 0xF7})}, 0},
      {"a reply as long as the drum's longest", k292, {Long(k292)}, 0},
      {"clock inside a frame",
       Join({Slice(kFrame, 0, 3), {0xF8}, Slice(kFrame, 3, 9)}),
       {Short(0xF8), Long(kFrame)},
       0},
      {"every real-time byte inside a frame",
       Join({Slice(kFrame, 0, 5),
             {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF},
             Slice(kFrame, 5, 9)}),
       {Short(0xF8), Short(0xF9), Short(0xFA), Short(0xFB), Short(0xFC), Short(0xFD), Short(0xFE),
        Short(0xFF), Long(kFrame)},
       0},
      {"ALSA: clock after the first 256 bytes of a reply",
       Join({Slice(k292, 0, kAlsaEvent), {0xF8}, Slice(k292, kAlsaEvent, 292)}),
       {Short(0xF8), Long(k292)},
       0},
      {"ALSA: clock after byte 270 of a reply",
       Join({Slice(k292, 0, 270), {0xF8}, Slice(k292, 270, 292)}),
       {Short(0xF8), Long(k292)},
       0},
      {"ALSA: active sensing at byte 256 of a reply",
       Join({Slice(k292, 0, kAlsaEvent), {0xFE}, Slice(k292, kAlsaEvent, 292)}),
       {Short(0xFE), Long(k292)},
       0},
      {"interrupted message before a frame", Join({{0xF0, 0x01, 0x02}, kFrame}), {Long(kFrame)}, 1},
      {"ALSA: a message whose end was lost, then a good one",
       Join({Unfinished(Message(300)), Message(248)}),
       {Long(Message(248))},
       1},
      {"note on ends an unfinished message",
       {0xF0, 0x01, 0x02, 0x90, 0x3C, 0x64},
       {Short(0x90, 0x3C, 0x64)},
       1},
      {"the rest of a message cut off by a note on is ignored",
       Join({Slice(kFrame, 0, 4), {0x90, 0x3C, 0x64}, Slice(kFrame, 4, 9)}),
       {Short(0x90, 0x3C, 0x64)},
       1},
      {"song select ends an unfinished message",
       Join({Slice(kFrame, 0, 6), {0xF3, 0x05}, kOther}),
       {Short(0xF3, 0x05), Long(kOther)},
       1},
      {"end byte without a beginning", {0xF7, 0x01, 0xF7}, {}, 0},
      {"short messages by their lengths",
       {0x80, 0x3C, 0x00, 0xA1, 0x3C, 0x10, 0xB2, 0x07, 0x64, 0xC3, 0x05, 0xD4,
        0x40, 0xE5, 0x00, 0x40, 0xF1, 0x12, 0xF2, 0x01, 0x02, 0xF3, 0x05, 0xF6},
       {Short(0x80, 0x3C, 0x00), Short(0xA1, 0x3C, 0x10), Short(0xB2, 0x07, 0x64),
        Short(0xC3, 0x05), Short(0xD4, 0x40), Short(0xE5, 0x00, 0x40), Short(0xF1, 0x12),
        Short(0xF2, 0x01, 0x02), Short(0xF3, 0x05), Short(0xF6)},
       0},
      {"data bytes after a complete message are ignored (no running status)",
       {0x90, 0x3C, 0x64, 0x3C, 0x00, 0x40},
       {Short(0x90, 0x3C, 0x64)},
       0},
      {"a status byte cuts a short message off", {0x90, 0x3C, 0xC0, 0x05}, {Short(0xC0, 0x05)}, 1},
      {"F0 cuts a short message off", Join({{0xE0, 0x00}, kFrame}), {Long(kFrame)}, 1},
      {"a message after a short one",
       Join({{0xC0, 0x05}, kFrame}),
       {Short(0xC0, 0x05), Long(kFrame)},
       0},
  };
  return streams;
}

void PrintTo(const SStream& stream, std::ostream* out) {
  *out << stream.name;
}

// The listener's events without their time stamps.
std::vector<SEvent> Untimed(std::vector<SEvent> events) {
  // The list came in by value, so the recorder's own events keep their times.
  for (SEvent& event : events) {
    event.timestamp = 0;
  }
  return events;
}

struct SRun {
  std::vector<SEvent> events;
  unsigned dropped;
};

// Feeds the pieces one after the other, each as one packet.
SRun Reassemble(const std::vector<Bytes>& pieces) {
  // Every run starts with a new parser, so nothing left from one way of cutting can reach the
  // next.
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  unsigned long long time = 0;
  for (const Bytes& piece : pieces) {
    Feed(parser, {piece, ++time});
  }
  return {Untimed(recorder.events), parser.GetDropCount()};
}

// A real-time byte the stream does not hold, so that its event is known.
unsigned char AbsentRealTime(const Bytes& bytes) {
  // A frame without real-time bytes gives FE. The stream that already has an active sensing byte
  // (FE) gives F8, so the two events can be told apart.
  for (unsigned char candidate : {0xFE, 0xF8, 0xFA}) {
    if (std::find(bytes.begin(), bytes.end(), candidate) == bytes.end()) {
      return candidate;
    }
  }
  return 0xFF;
}

// The places to cut a stream or insert a byte at: every one in a short
// stream. In a long one the parser treats every data byte of a long run
// alike, so the places near its ends, near every byte with bit 7 set and a
// spread through the rest stand for all.
std::vector<size_t> Places(const Bytes& bytes) {
  const size_t n = bytes.size();
  std::vector<size_t> places;
  // The end itself is a place too: cutting there leaves an empty last piece, and inserting there
  // appends.
  for (size_t at = 0; at <= n; ++at) {
    // Looks at up to two bytes on either side of the place: for 256 these are bytes 254 to 257.
    // Both ends are clamped, because at - 2 would wrap around for 0 and 1, and at + 2 could run
    // past the end.
    const bool nearStatus =
        std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(at < 2 ? 0 : at - 2),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, at + 2)),
                    [](unsigned char byte) { return (byte & 0x80) != 0; });
    // Written as at + 12 >= n because n - 12 would wrap around for a small n. For the 292-byte
    // reply this keeps 0 to 12, 280 to 292 and the multiples of 29, besides the places near a
    // status byte.
    if (n <= 64 || at <= 12 || at + 12 >= n || nearStatus || at % 29 == 0) {
      places.push_back(at);
    }
  }
  return places;
}

class CParserStream : public testing::TestWithParam<SStream> {};

// The uncut stream, as the plain case to look at first when the tests below fail too.
TEST_P(CParserStream, InOnePacket) {
  const SRun run = Reassemble({GetParam().bytes});
  EXPECT_EQ(GetParam().expected, run.events);
  EXPECT_EQ(GetParam().dropped, run.dropped);
}

TEST_P(CParserStream, CutIntoTwoOrThreePiecesAnywhere) {
  const Bytes& bytes = GetParam().bytes;
  const std::vector<size_t> places = Places(bytes);
  for (size_t first : places) {
    // Equal places give an empty middle piece, and 0 or the full length an empty outer one. So
    // this loop also covers streams cut once or not at all, and empty packets at any of these
    // places.
    for (size_t second : places) {
      // Slice needs its start not to be past its end.
      if (second < first) {
        continue;
      }
      const SRun run = Reassemble({Slice(bytes, 0, first), Slice(bytes, first, second),
                                   Slice(bytes, second, bytes.size())});
      // Stops at the first bad cut, since thousands of others would likely fail in the same way.
      ASSERT_EQ(GetParam().expected, run.events) << "cut at " << first << " and " << second;
      ASSERT_EQ(GetParam().dropped, run.dropped) << "cut at " << first << " and " << second;
    }
  }
}

// A real-time byte at any place, in a stream cut into two pieces anywhere,
// comes out by itself right after what the bytes before it completed, and
// changes nothing else.
TEST_P(CParserStream, ARealTimeByteAnywhereStandsByItself) {
  const Bytes& bytes = GetParam().bytes;
  const unsigned char realTime = AbsentRealTime(bytes);
  for (size_t at : Places(bytes)) {
    // Counts what the first bytes complete by themselves, to know where the extra event belongs.
    // With two frames back to back and at = 12, the 9 bytes of kFrame are complete, so before
    // holds one event and the real-time event goes in at index 1, ahead of kOther.
    const std::vector<SEvent> before = Reassemble({Slice(bytes, 0, at)}).events;
    std::vector<SEvent> expected = GetParam().expected;
    // Has to come before the next check, which would read past the end of expected if before were
    // longer.
    ASSERT_LE(before.size(), expected.size()) << at;
    // The index is right only if the events so far are the beginning of the expected ones.
    ASSERT_TRUE(std::equal(before.begin(), before.end(), expected.begin())) << at;
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(before.size()), Short(realTime));
    const Bytes with = Join({Slice(bytes, 0, at), {realTime}, Slice(bytes, at, bytes.size())});
    // The inserted byte has bit 7 set, so Places includes the cuts right before and after it, even
    // in a long stream.
    for (size_t cut : Places(with)) {
      const SRun run = Reassemble({Slice(with, 0, cut), Slice(with, cut, with.size())});
      ASSERT_EQ(expected, run.events)
          << static_cast<int>(realTime) << " at " << at << ", cut at " << cut;
      // The same count as without the extra byte: a real-time byte neither ends a message nor
      // begins one that could be dropped.
      ASSERT_EQ(GetParam().dropped, run.dropped) << "at " << at << ", cut at " << cut;
    }
  }
}

// Does for streams what CaseName does for cases, with the same need for names that stay different.
std::string StreamName(const testing::TestParamInfo<SStream>& info) {
  std::string name;
  for (char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(ByteStream, CParserStream, testing::ValuesIn(Streams()), StreamName);

// Messages too long for the buffer, one cut at a time: cutting them at every
// place would take too long.
TEST(CParser, ATooLongMessageIsDroppedWhereverItIsCut) {
  // The frame behind the long message shows that the parser finds its way back after the F7 of the
  // dropped one.
  const Bytes bytes = Join({k4097, kFrame});
  // The cuts lie near the start, around the 4096-byte limit, between the two messages (4097) and
  // three bytes into the frame (4100).
  for (size_t cut : {1, 2, 100, 4094, 4095, 4096, 4097, 4100}) {
    const SRun run = Reassemble({Slice(bytes, 0, cut), Slice(bytes, cut, bytes.size())});
    EXPECT_EQ(std::vector<SEvent>{Long(kFrame)}, run.events) << cut;
    // The message counts once, even when both pieces hold a part of it.
    EXPECT_EQ(1u, run.dropped) << cut;
  }
}

TEST(CParser, ResetForgetsTheMessageBeingPutTogether) {
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  Feed(parser, {Slice(kFrame, 0, 4), 1});
  // Forgets the four bytes taken so far; the parser goes on as if no F0 had come.
  parser.Reset();
  // The rest is data bytes and an end byte with nothing begun.
  Feed(parser, {Slice(kFrame, 4, 9), 2});
  EXPECT_TRUE(recorder.events.empty());
  // A message given up through Reset is not counted as dropped, unlike one cut off by another
  // status byte.
  EXPECT_EQ(0u, parser.GetDropCount());
  // The parser can be used right after Reset: a whole frame comes through with its own time.
  Feed(parser, {kFrame, 3});
  EXPECT_EQ(std::vector<SEvent>{(SEvent{true, kFrame, 3})}, recorder.events);
}

// IsPacketCompleteSysEx is static and judges the packet alone. IsPacketSysExData also depends on
// the parser: the same two data bytes give false while nothing is begun and true once an F0 has
// come without its F7.
TEST(CParser, PredicatesFollowTheAssemblyState) {
  CRecorder recorder;
  Ivra::MIDI::CParser parser(&recorder);
  const Bytes data = {0x12, 0x34};
  const Ivra::MIDI::MIDIPacket whole{0, static_cast<uint32_t>(kFrame.size()), kFrame.data()};
  const Ivra::MIDI::MIDIPacket piece{0, 2, data.data()};
  EXPECT_TRUE(Ivra::MIDI::CParser::IsPacketCompleteSysEx(&whole));
  EXPECT_FALSE(Ivra::MIDI::CParser::IsPacketCompleteSysEx(&piece));
  EXPECT_FALSE(parser.IsPacketSysExData(&piece));
  // Leaves a message open, which is what changes the answer for the same piece below.
  Feed(parser, {Slice(kFrame, 0, 4), 1});
  EXPECT_TRUE(parser.IsPacketSysExData(&piece));
}

}  // namespace
