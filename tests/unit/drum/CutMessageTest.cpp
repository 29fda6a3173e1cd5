/*
 * Checks how a MIDI message is cut into the pieces a transport hands on, and how a piece becomes
 * an ALSA sequencer event. Frame, With and Part build messages, put real-time bytes into them and
 * slice out the expected pieces. The cutting is compared first with pieces written out by hand,
 * then with alsa-lib's own encoder fed the same bytes. For the second comparison both sides pass
 * through Read, which copies the events into a comparable form. The events point into memory they
 * do not own, so they have to be read while the piece or the encoder's buffer still holds the
 * bytes.
 */
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

#include "emulator/AlsaEvent.h"
#include "emulator/CutMessage.h"

namespace {

using Emulator::CutMessage;
using Emulator::ERealTimePlace;
using Bytes = std::vector<uint8_t>;
using Pieces = std::vector<Bytes>;

// F0, the maker, `data` data bytes, F7: a reply's shape.
Bytes Frame(size_t data) {
  // The frame is three bytes longer than its data, so Frame(253) is exactly 256 bytes and
  // Frame(254) is one over.
  Bytes frame = {0xF0, 0x7D};
  for (size_t i = 0; i < data; ++i) {
    // The mask keeps data bytes below 0x80, where none can be taken for a status byte; in longer
    // frames the values start again at 0 after 127.
    frame.push_back(static_cast<uint8_t>(i & 0x7F));
  }
  frame.push_back(0xF7);
  return frame;
}

// The bytes with `byte` put in after the first `at` of them.
Bytes With(Bytes bytes, size_t at, uint8_t byte) {
  // Works on its own copy, so the caller's message stays as it was. With at = 3 the new byte gets
  // index 3, and at must not exceed the size.
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), byte);
  return bytes;
}

// The end is exclusive: Part(small, 4, 8) holds bytes 4 to 7.
Bytes Part(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(CutMessage, PiecesAsEachTransportHandsThemOn) {
  const Bytes small = Frame(8);    // 11 bytes
  const Bytes reply = Frame(289);  // 292 bytes, a program's data message
  struct SCase {
    const char* name;
    Bytes message;
    // Zero sets no limit: the message is then divided only by real-time bytes that go out where
    // they stand.
    size_t pieceSize;
    ERealTimePlace place;
    Pieces pieces;
  };
  // In kWhereItStands a real-time byte ends the piece it interrupts and the count starts afresh.
  // With 0xFE after six bytes and pieces of 4, the cuts are 0-4, 4-6, the byte itself, 6-10 and
  // 10-11. In kBeforeItsPiece the byte takes no room in the piece: the 256 bytes around it stay
  // together and it goes out ahead of them.
  const SCase cases[] = {
      {"whole", small, 0, ERealTimePlace::kWhereItStands, {small}},
      {"whole for ALSA", small, 0, ERealTimePlace::kBeforeItsPiece, {small}},
      {"in pieces of 4",
       small,
       4,
       ERealTimePlace::kWhereItStands,
       {Part(small, 0, 4), Part(small, 4, 8), Part(small, 8, 11)}},
      {"in pieces of 1",
       Bytes{0xF0, 0x01, 0xF7},
       1,
       ERealTimePlace::kWhereItStands,
       {{0xF0}, {0x01}, {0xF7}}},
      {"a clock byte alone", Bytes{0xF8}, 4, ERealTimePlace::kWhereItStands, {{0xF8}}},
      {"a clock byte alone for ALSA", Bytes{0xF8}, 256, ERealTimePlace::kBeforeItsPiece, {{0xF8}}},
      {"a message cut off",
       Bytes{0xF0, 0x01, 0x02},
       256,
       ERealTimePlace::kBeforeItsPiece,
       {{0xF0, 0x01, 0x02}}},
      {"a message cut off, in pieces of 2",
       Bytes{0xF0, 0x01, 0x02},
       2,
       ERealTimePlace::kWhereItStands,
       {{0xF0, 0x01}, {0x02}}},
      // JACK: the real-time byte is an event of its own where it stands.
      {"clock inside, where it stands",
       With(small, 3, 0xF8),
       0,
       ERealTimePlace::kWhereItStands,
       {Part(small, 0, 3), {0xF8}, Part(small, 3, 11)}},
      {"sensing inside a piece of 4",
       With(small, 6, 0xFE),
       4,
       ERealTimePlace::kWhereItStands,
       {Part(small, 0, 4), Part(small, 4, 6), {0xFE}, Part(small, 6, 10), Part(small, 10, 11)}},
      // ALSA hardware: pieces of 256; a real-time byte goes out when it
      // arrives, before the unfinished piece it arrived in.
      {"292 bytes in 256-byte pieces",
       reply,
       256,
       ERealTimePlace::kBeforeItsPiece,
       {Part(reply, 0, 256), Part(reply, 256, 292)}},
      {"clock after byte 270",
       With(reply, 270, 0xF8),
       256,
       ERealTimePlace::kBeforeItsPiece,
       {Part(reply, 0, 256), {0xF8}, Part(reply, 256, 292)}},
      {"sensing at byte 256",
       With(reply, 256, 0xFE),
       256,
       ERealTimePlace::kBeforeItsPiece,
       {Part(reply, 0, 256), {0xFE}, Part(reply, 256, 292)}},
      {"clock in the first piece",
       With(reply, 100, 0xF8),
       256,
       ERealTimePlace::kBeforeItsPiece,
       {{0xF8}, Part(reply, 0, 256), Part(reply, 256, 292)}},
      {"clock inside, whole for ALSA",
       With(small, 3, 0xF8),
       0,
       ERealTimePlace::kBeforeItsPiece,
       {{0xF8}, small}},
      {"F7 alone after a full piece",
       Frame(254),
       256,
       ERealTimePlace::kBeforeItsPiece,
       {Part(Frame(254), 0, 256), {0xF7}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pieces, CutMessage(c.message.data(), c.message.size(), c.pieceSize, c.place));
  }
}

// What one sequencer event carries, for comparing.
struct SEvent {
  int type;
  Bytes data;
  // EXPECT_EQ on vectors of events needs this comparison.
  bool operator==(const SEvent& other) const { return type == other.type && data == other.data; }
};

// GoogleTest calls this for a failed comparison; the size stands in for the bytes to keep the
// message short.
void PrintTo(const SEvent& event, std::ostream* out) {
  *out << "type " << event.type << ", " << event.data.size() << " bytes";
}

// Copies the bytes out, because the event only points to them. Fixed events carry no such pointer,
// so their data stays empty and the type alone is compared.
SEvent Read(const snd_seq_event_t& event) {
  SEvent read{event.type, {}};
  if (snd_seq_ev_is_variable(&event)) {
    const auto* bytes = static_cast<const uint8_t*>(event.data.ext.ptr);
    read.data.assign(bytes, bytes + event.data.ext.len);
  }
  return read;
}

// What an ALSA hardware port delivers: the kernel turns the bytes from the
// cable into events with the same encoder alsa-lib has, with a buffer of
// 256 bytes. The drum's ALSA port must send the same events.
std::vector<SEvent> AsHardwareDelivers(const Bytes& bytes) {
  snd_midi_event_t* encoder = nullptr;
  EXPECT_EQ(0, snd_midi_event_new(256, &encoder));
  std::vector<SEvent> events;
  for (const uint8_t byte : bytes) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // The encoder takes one byte at a time and returns 1 once an event is complete: at F7, at a
    // full buffer, or at a real-time byte, which does not disturb the exclusive message being
    // gathered.
    if (snd_midi_event_encode_byte(encoder, byte, &event) == 1) {
      // Has to be read before the next byte goes in, since the encoder uses the same buffer again.
      events.push_back(Read(event));
    }
  }
  snd_midi_event_free(encoder);
  return events;
}

// The lengths lie around the 256-byte limit: 256 fits in one event, 257 leaves F7 alone in a
// second, and 600 makes 256, 256 and 88.
TEST(CutMessage, TheAlsaPiecesAreTheEventsOfAHardwarePort) {
  const Bytes reply = Frame(289);
  std::vector<std::pair<std::string, Bytes>> messages = {
      {"a query", Frame(8)},     {"a program", reply},      {"exactly 256 bytes", Frame(253)},
      {"257 bytes", Frame(254)}, {"600 bytes", Frame(597)},
  };
  // A real-time byte after every position of the program, and two at once.
  for (size_t at = 1; at < reply.size(); ++at) {
    messages.emplace_back("clock after byte " + std::to_string(at), With(reply, at, 0xF8));
    messages.emplace_back("sensing after byte " + std::to_string(at), With(reply, at, 0xFE));
  }
  // The first insertion moves the rest by one, so index 257 puts the second byte right behind the
  // first.
  messages.emplace_back("clock and sensing", With(With(reply, 256, 0xF8), 257, 0xFE));
  for (auto& [name, message] : messages) {
    SCOPED_TRACE(name);
    auto pieces = CutMessage(message.data(), message.size(), 256, ERealTimePlace::kBeforeItsPiece);
    std::vector<SEvent> sent;
    for (auto& piece : pieces) {
      snd_seq_event_t event;
      ASSERT_TRUE(Emulator::ToAlsaEvent(piece, &event));
      // The event points into the piece, which pieces keeps alive until the copy is made.
      sent.push_back(Read(event));
    }
    EXPECT_EQ(AsHardwareDelivers(message), sent);
  }
}

TEST(AlsaEvent, RealTimeBytesAreFixedEventsAndTheRestSystemExclusive) {
  struct SCase {
    Bytes piece;
    bool sent;
    // Compared only where an event is made; for refused pieces the loop goes on before it looks at
    // the type.
    int type;
  };
  const SCase cases[] = {
      {{0xF8}, true, SND_SEQ_EVENT_CLOCK},
      {{0xFE}, true, SND_SEQ_EVENT_SENSING},
      {{0xFA}, true, SND_SEQ_EVENT_START},
      {{0xFB}, true, SND_SEQ_EVENT_CONTINUE},
      {{0xFC}, true, SND_SEQ_EVENT_STOP},
      {{0xFF}, true, SND_SEQ_EVENT_RESET},
      {{0xF9}, false, SND_SEQ_EVENT_NONE},
      {{0xFD}, false, SND_SEQ_EVENT_NONE},
      {{}, false, SND_SEQ_EVENT_NONE},
      {{0xF0, 0x01, 0x02}, true, SND_SEQ_EVENT_SYSEX},
      {{0x05, 0x06, 0xF7}, true, SND_SEQ_EVENT_SYSEX},
  };
  for (const SCase& c : cases) {
    // An empty piece has no first byte to show, hence the -1.
    SCOPED_TRACE(c.piece.empty() ? -1 : c.piece[0]);
    // The event will point into this copy, and the address check below is made against it, so it
    // has to outlive the event.
    Bytes piece = c.piece;
    snd_seq_event_t event;
    EXPECT_EQ(c.sent, Emulator::ToAlsaEvent(piece, &event));
    if (!c.sent) {
      continue;
    }
    EXPECT_EQ(c.type, event.type);
    if (c.type == SND_SEQ_EVENT_SYSEX) {
      ASSERT_TRUE(snd_seq_ev_is_variable(&event));
      // The event is packed: its fields are copied before they are compared.
      const void* data = event.data.ext.ptr;
      const size_t length = event.data.ext.len;
      EXPECT_EQ(piece.data(), data) << "the event carries the piece itself";
      EXPECT_EQ(piece.size(), length);
    } else {
      EXPECT_TRUE(snd_seq_ev_is_fixed(&event));
    }
  }
}

}  // namespace
