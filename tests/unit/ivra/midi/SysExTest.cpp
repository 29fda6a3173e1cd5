/*
 * Builds MIDI system exclusive messages from raw bytes, from a command with a length, and through
 * a stream, then compares the result with literal bytes. Two helpers turn a message into a byte
 * vector and back, so that one expectation can compare a whole message. The copy tests look at
 * buffer pointers as well as contents, because copies share one buffer until one of them is
 * written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivra/midi/SysEx.h"
#include "ivra/midi/SysExStream.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Ivra::MIDI::CSysEx;
using Ivra::MIDI::CSysExStream;

// A message that holds nothing has a null buffer; it comes back as an empty vector, so that no
// arithmetic is done on the null pointer.
Bytes Contents(const CSysEx& message) {
  const unsigned char* bytes = message.GetBuffer();
  return bytes ? Bytes(bytes, bytes + message.GetLength()) : Bytes();
}

CSysEx FromBytes(const Bytes& bytes) {
  return CSysEx(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Verify and Accept are judged apart: a data byte of 0x80 fails Verify but is accepted, while
// another channel verifies and is not accepted.
struct SCheck {
  std::string name;
  Bytes bytes;
  bool holds;  // kept by the byte constructor
  bool verify;
  bool accept;
};

TEST(CSysEx, ByteConstructorVerifyAndAccept) {
  const std::vector<SCheck> checks = {
      {"our message to every device", {0xF0, 0x7D, 0x7F, 0x0A, 0x01, 0x20, 0xF7}, true, true, true},
      {"another channel", {0xF0, 0x7D, 0x00, 0x0A, 0x01, 0xF7}, true, true, false},
      {"drum protocol frame",
       {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7},
       true,
       true,
       false},
      {"another manufacturer", {0xF0, 0x41, 0x7F, 0x0A, 0x01, 0xF7}, true, true, false},
      {"data byte with bit 7", {0xF0, 0x7D, 0x7F, 0x0A, 0x80, 0xF7}, true, false, true},
      {"just the two ends", {0xF0, 0xF7}, true, true, false},
      {"no end byte", {0xF0, 0x7D, 0x7F, 0x0A, 0x01}, false, false, false},
      {"no start byte", {0x7D, 0x7F, 0x0A, 0x01, 0xF7}, false, false, false},
      {"a lone start byte", {0xF0}, false, false, false},
      {"nothing", {}, false, false, false},
  };
  for (const SCheck& check : checks) {
    const CSysEx message = FromBytes(check.bytes);
    EXPECT_EQ(check.holds ? check.bytes : Bytes(), Contents(message)) << check.name;
    EXPECT_EQ(check.holds ? static_cast<int>(check.bytes.size()) : 0, message.GetLength())
        << check.name;
    EXPECT_EQ(check.verify, message.Verify()) << check.name;
    EXPECT_EQ(check.accept, message.Accept()) << check.name;
  }
  EXPECT_EQ(nullptr, CSysEx().GetBuffer());
}

TEST(CSysEx, CommandConstructorWritesTheEnvelope) {
  const CSysEx message(0x21, 8);
  // The length counts the whole message: five bytes up to the command and the closing F7 leave two
  // of the 8 for data, which start as zero.
  EXPECT_EQ((Bytes{0xF0, 0x7D, 0x00, 0x0A, 0x21, 0x00, 0x00, 0xF7}), Contents(message));
  // Six bytes are needed for the envelope alone, so a length of 5 gives an empty message.
  EXPECT_EQ(0, CSysEx(0x21, 5).GetLength());

  CSysEx channel(0x21, 6);
  // Rewrites the third byte and the command in place, 0x00 to 0x7F and 0x21 to 0x22, and leaves
  // the F7 standing.
  channel.BuildHeader(0x22, 0x7F);
  EXPECT_EQ((Bytes{0xF0, 0x7D, 0x7F, 0x0A, 0x22, 0xF7}), Contents(channel));
  EXPECT_TRUE(channel.Accept());
}

TEST(CSysEx, WritingACopyLeavesTheOriginal) {
  const Bytes bytes = {0xF0, 0x7D, 0x7F, 0x0A, 0x01, 0x20, 0xF7};
  CSysEx original = FromBytes(bytes);
  CSysEx copy = original;
  EXPECT_EQ(original.GetBuffer(), copy.GetBuffer()) << "copies share the bytes";
  // Writing through the index must first give the copy its own bytes, or the 0x20 in the original
  // would change too.
  copy[5] = 0x30;
  EXPECT_EQ(bytes, Contents(original));
  EXPECT_EQ(0x30, copy[5]);
  EXPECT_NE(original.GetBuffer(), copy.GetBuffer());

  // And the other way round: the original written while a copy holds it.
  CSysEx second = original;
  original.BuildHeader(0x02, 0x00);
  EXPECT_EQ(bytes, Contents(second));
}

TEST(CSysEx, AssignmentSharesAndGivesUpTheOldBytes) {
  CSysEx a = FromBytes({0xF0, 0x01, 0xF7});
  CSysEx b = FromBytes({0xF0, 0x02, 0x03, 0xF7});
  a = b;
  EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
  const CSysEx& same = a;
  a = same;  // assigning a message to itself changes nothing
  EXPECT_EQ((Bytes{0xF0, 0x02, 0x03, 0xF7}), Contents(a));
  // Drops b's share; the bytes must outlive it because a still holds them.
  b = CSysEx();
  EXPECT_EQ((Bytes{0xF0, 0x02, 0x03, 0xF7}), Contents(a)) << "a is the last holder now";
}

TEST(CSysExStream, PutsDataAfterTheEnvelopeAndReadsBack) {
  CSysExStream stream(0x05, 9);
  // Writing begins behind the command, at index 5, so these three fill 5 to 7 and the next Put
  // lands on index 8, the last of the 9 bytes.
  stream << 0x11 << 0x12 << 0x13;
  stream.Put(0x14);  // where the F7 stands: the caller's mistake
  stream.Put(0x15);  // past the end: dropped
  const CSysEx message = stream;
  EXPECT_EQ((Bytes{0xF0, 0x7D, 0x00, 0x0A, 0x05, 0x11, 0x12, 0x13, 0x14}), Contents(message));

  CSysEx shared = message;
  CSysExStream reader(shared);
  unsigned char byte = 0;
  reader >> byte;
  EXPECT_EQ(0xF0, byte);
  // One byte is already read, so eight more reach the end of the 9 bytes.
  for (int i = 1; i < 9; ++i) {
    reader.Get();
  }
  EXPECT_EQ(0, reader.Get()) << "past the end";
  reader.Reset();
  EXPECT_EQ(0xF0, reader.Get());
}

TEST(CSysExStream, WritingTheStreamLeavesTheMessageItCameFrom) {
  CSysEx message = FromBytes({0xF0, 0x7D, 0x7F, 0x0A, 0x01, 0x00, 0xF7});
  CSysExStream stream(message);
  // A stream made from a message starts at its first byte, not behind the envelope, so the second
  // Put replaces the 0x7D at index 1.
  stream.Put(0xF0);
  stream.Put(0x41);
  EXPECT_EQ(0x7D, message[1]);
  EXPECT_EQ(0x41, static_cast<CSysEx>(stream)[1]);
}

}  // namespace
