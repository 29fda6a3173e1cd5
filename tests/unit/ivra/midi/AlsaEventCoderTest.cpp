/*
 * Turns MIDI bytes into ALSA sequencer events and back and checks that nothing is lost on the way.
 * Encoding hands each event to a callback whose nonzero result ends the message, and decoding
 * fills a byte vector from one event. Most tests pair the two; the rest cover input that has no
 * counterpart on the other side.
 */
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "ivra/midi/AlsaEventCoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Ivra::MIDI::Service::CAlsaEventCoder;

// Every event the coder makes of one message, with its bytes as the
// receiving side decodes them.
struct SSent {
  // Both vectors grow together: types[i] and decoded[i] belong to the same event.
  std::vector<int> types;
  std::vector<Bytes> decoded;
};

// Two coders, so the receiver cannot lean on anything the sender remembers. Each event is decoded
// inside the callback, while it is still valid.
SSent Send(const Bytes& message) {
  CAlsaEventCoder sender;
  CAlsaEventCoder receiver;
  SSent sent;
  const int result = sender.Encode(message.data(), message.size(), [&](snd_seq_event_t& event) {
    sent.types.push_back(event.type);
    Bytes bytes;
    EXPECT_TRUE(receiver.Decode(event, &bytes));
    sent.decoded.push_back(bytes);
    return 0;
  });
  EXPECT_EQ(0, result);
  return sent;
}

TEST(AlsaEventCoder, MessagesThereAndBackAsTheyWere) {
  const struct {
    const char* what;
    Bytes message;
    int type;
  } cases[] = {
      {"note on", {0x90, 0x3C, 0x64}, SND_SEQ_EVENT_NOTEON},
      {"note on, velocity 0", {0x99, 0x24, 0x00}, SND_SEQ_EVENT_NOTEON},
      {"note off", {0x80, 0x3C, 0x40}, SND_SEQ_EVENT_NOTEOFF},
      {"control change", {0xB9, 0x07, 0x64}, SND_SEQ_EVENT_CONTROLLER},
      {"program change", {0xC9, 0x05}, SND_SEQ_EVENT_PGMCHANGE},
      {"pitch bend", {0xE0, 0x00, 0x40}, SND_SEQ_EVENT_PITCHBEND},
      {"clock", {0xF8}, SND_SEQ_EVENT_CLOCK},
      {"active sensing", {0xFE}, SND_SEQ_EVENT_SENSING},
      {"identity request", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, SND_SEQ_EVENT_SYSEX},
  };
  for (const auto& c : cases) {
    const SSent sent = Send(c.message);
    // Comparing with a vector of one element also checks that the message made exactly one event.
    // A note on with velocity 0 must stay a note on, not become a note off.
    EXPECT_EQ(std::vector<int>{c.type}, sent.types) << c.what;
    EXPECT_EQ(std::vector<Bytes>{c.message}, sent.decoded) << c.what;
  }
}

TEST(AlsaEventCoder, ALongSystemExclusiveGoesInPiecesThatJoinToIt) {
  Bytes message(3000);
  message.front() = 0xF0;
  for (size_t i = 1; i + 1 < message.size(); ++i) {
    // Data bytes must stay below 0x80, or they would read as status bytes: i = 127 gives 0x7F and
    // i = 128 starts again at 0x00.
    message[i] = static_cast<uint8_t>(i & 0x7F);
  }
  message.back() = 0xF7;
  const SSent sent = Send(message);
  // Three pieces hold 3000 bytes only if a piece may have at least 1000.
  ASSERT_EQ(3u, sent.decoded.size());
  Bytes joined;
  for (const Bytes& piece : sent.decoded) {
    EXPECT_LE(piece.size(), CAlsaEventCoder::kSysExPiece);
    joined.insert(joined.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(message, joined);
}

TEST(AlsaEventCoder, APieceFromAHardwarePortIsPassedOnAsItCame) {
  // A USB interface delivers a long message in events of its own size: the
  // middle one has neither F0 nor F7.
  Bytes piece{0x10, 0x20, 0x30};
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  // The event keeps a pointer to the bytes, not a copy, so piece has to live until the decode is
  // done.
  snd_seq_ev_set_sysex(&event, static_cast<unsigned>(piece.size()), piece.data());
  CAlsaEventCoder coder;
  Bytes bytes;
  ASSERT_TRUE(coder.Decode(event, &bytes));
  EXPECT_EQ(piece, bytes);
}

TEST(AlsaEventCoder, EventsWithoutMIDIBytesAndBytesWithoutAMessage) {
  CAlsaEventCoder coder;
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  event.type = SND_SEQ_EVENT_PORT_START;
  // Filled beforehand to show that a failed decode empties the vector instead of leaving old bytes
  // in it.
  Bytes bytes{1, 2};
  EXPECT_FALSE(coder.Decode(event, &bytes));
  EXPECT_TRUE(bytes.empty());

  int calls = 0;
  const auto count = [&](snd_seq_event_t&) {
    ++calls;
    return 0;
  };
  // Three refusals: data without a status byte, a note on that lacks its velocity, and no bytes at
  // all. The count below shows that none of them reached the callback.
  const Bytes dataAlone{0x3C, 0x64};
  EXPECT_EQ(-EINVAL, coder.Encode(dataAlone.data(), dataAlone.size(), count));
  const Bytes cut{0x90, 0x3C};
  EXPECT_EQ(-EINVAL, coder.Encode(cut.data(), cut.size(), count));
  EXPECT_EQ(-EINVAL, coder.Encode(nullptr, 0, count));
  EXPECT_EQ(0, calls);
  // A send that fails ends the message with its result.
  const Bytes sysex{0xF0, 0x01, 0xF7};
  EXPECT_EQ(-EAGAIN,
            coder.Encode(sysex.data(), sysex.size(), [](snd_seq_event_t&) { return -EAGAIN; }));
}

}  // namespace
