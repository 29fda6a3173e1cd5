/*
 * Checks the program-dump messages in both framings: a writer builds a message into a frame, the
 * frame is fed to a port, and a recording handler keeps the fields and the block it got and writes
 * the message back for comparison. AllMessages is the table that drives the round trips and the
 * tests with shortened payloads. In MIDI frames a data block is packed into seven-bit bytes, and
 * its last bits may be left out, so several tests compare the packing with the MIDI-safe stream
 * and check its lengths and limits. Received blocks land in one buffer per thread, which the next
 * data message overwrites.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "quor/BitStream.h"
#include "quor/MIDIStream.h"
#include "quor/protocol/progdump/MIDIBuffer.h"
#include "quor/protocol/progdump/Result.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingProgDump.h"
#include "support/quor/TestPort.h"

namespace {

using namespace Quor::Protocol::ProgDump;
using Quor::Port::SResult;
using TamvexTest::Bytes;
using TamvexTest::CRecordingProgDump;
using TamvexTest::CTestPortMIDI;
using TamvexTest::CTestPortUSB;
using TamvexTest::PayloadOf;
using TamvexTest::WriteMessage;
using Fields = std::vector<uint32_t>;
using FWrite = std::function<uint32_t(CProgDumpBase&, Quor::CBitStreamO*)>;

// Fixes protocol 8. The helper takes the version before the message identifier, the other way
// round from here. The version can be chosen because the dispatch test sends others than 3.
Bytes MIDIFrame(unsigned messageID, const Bytes& payload, unsigned version = 3) {
  return TamvexTest::MIDIFrame(8, version, messageID, payload);
}

Bytes USBFrame(unsigned messageID, const Bytes& payload) {
  return TamvexTest::USBFrame(8, 3, messageID, payload);
}

// Puts off building the message until a protocol and a stream are at hand, so one table entry
// serves any port. The result is what Write returns, 0 when the frame does not fit.
template <typename TMessage, typename TSetup>
FWrite Writer(TSetup setup) {
  return [setup](CProgDumpBase& protocol, Quor::CBitStreamO* stream) {
    TMessage message(protocol);
    setup(message);
    return message.Write(stream);
  };
}

// Data messages also take the header flags; their block is borrowed, so the
// writer keeps it.
template <typename TMessage>
FWrite DataWriter(uint32_t flags, unsigned char h1, unsigned char h2, unsigned char h3,
                  unsigned char h4, const char* name, Bytes data) {
  // Copies its arguments, so the block that SetData points to lives as long as the writer. The
  // name is copied only as a pointer, so its text must outlive the writer.
  return [=](CProgDumpBase& protocol, Quor::CBitStreamO* stream) {
    TMessage message(protocol, flags);
    message.SetHeader1(h1);
    // The edit-buffer messages take no header byte 2, so the call is compiled only for the two
    // file messages.
    if constexpr (TMessage::kID == CDtaPatch_File::kID || TMessage::kID == CDtaPerf_File::kID) {
      message.SetHeader2(h2);
    } else {
      (void)h2;
    }
    message.SetHeader3(h3);
    message.SetHeader4(h4);
    message.SetName(name);
    message.SetData(data.data(), static_cast<uint32_t>(data.size()));
    return message.Write(stream);
  };
}

Bytes RandomBytes(std::mt19937& random, size_t size) {
  Bytes bytes(size);
  for (auto& b : bytes) {
    b = static_cast<unsigned char>(random());
  }
  return bytes;
}

// Seven bytes are 56 bits, exactly eight groups of seven, so this block survives packing without
// losing a bit.
const Bytes kSeven = {0x80, 0x01, 0xFF, 0x00, 0x55, 0xAA, 0x7F};
const Bytes kSevenPacked = {0x40, 0x00, 0x3F, 0x70, 0x02, 0x56, 0x54, 0x7F};

// The frames a program upload and download exchange with the drum.
TEST(ProgDumpWorkedExamples, WriteGivesTheFrameAndReadReachesTheHandler) {
  struct SCase {
    const char* handler;
    FWrite write;
    Bytes frame;
    Fields fields;
    Bytes data;
  };
  // The data frame shows the default header: bytes 1, 2 and 4 travel as 0x40, 0x05, 0x02, followed
  // by the packed block. Byte 3 is not sent and reads back as 0; the last field recorded, 11, is
  // the set of header flags.
  const SCase cases[] = {
      {"CQryPerf_File",
       Writer<CQryPerf_File>([](CQryPerf_File& m) {
         m.SetBank(0x40);
         m.SetLocation(5);
       }),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x07, 0x40, 0x05, 0x12, 0xF7},
       {0x40, 5},
       {}},
      {"CDtaPerf_File",
       DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0x40, 5, 0, 2, nullptr, kSeven),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x08, 0x40, 0x05, 0x02,
        0x40, 0x00, 0x3F, 0x70, 0x02, 0x56, 0x54, 0x7F, 0x6A, 0xF7},
       {0x40, 5, 0, 2, 11},
       kSeven},
      {"CAckPerf_File",
       Writer<CAckPerf_File>([](CAckPerf_File& m) {
         // No result is set here: a new acknowledgement stands for success and sends 0x00.
         m.SetBank(0x40);
         m.SetLocation(5);
       }),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x09, 0x40, 0x05, 0x00, 0x5D, 0xF7},
       {0x40, 5, kResult_Success},
       {}},
      {"CAckPerf_File",
       Writer<CAckPerf_File>([](CAckPerf_File& m) {
         m.SetBank(0x40);
         m.SetLocation(5);
         m.SetResult(kResult_FileDoesNotExist);
       }),
       {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x09, 0x40, 0x05, 0x01, 0x55, 0xF7},
       {0x40, 5, kResult_FileDoesNotExist},
       {}},
  };
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  for (const SCase& c : cases) {
    EXPECT_EQ(c.frame, WriteMessage(dump, c.write)) << c.handler;
    // Starts the count afresh, so the check below sees the calls of this frame alone.
    dump.m_calls = 0;
    EXPECT_EQ(SResult::kOK, port.Receive(c.frame));
    ASSERT_EQ(1, dump.m_calls) << c.handler;
    EXPECT_STREQ(c.handler, dump.m_last.m_handler);
    EXPECT_EQ(c.fields, dump.m_last.m_fields) << c.handler;
    EXPECT_EQ(c.data, dump.m_last.m_data) << c.handler;
    // The handler wrote the received message back into a frame; an equal frame shows that no field
    // was lost or altered on the way in.
    EXPECT_EQ(c.frame, dump.m_last.m_rewritten) << c.handler;
  }
}

// One message with its writer, the payload expected in a MIDI frame, and what the handler should
// record. For data messages the fields end with the header flags, and a block that is not empty
// marks them as such.
struct SMessage {
  const char* handler;
  unsigned id;
  FWrite write;
  Bytes midiPayload;
  Fields fields;
  Bytes data;
  std::string name;
};

// Four single bytes and the 32-byte name make a header of 36 bytes.
constexpr uint32_t kAllFields =
    kHeader_Byte1 | kHeader_Byte2 | kHeader_Byte3 | kHeader_Byte4 | kHeader_Name;

Bytes NameBytes(const std::string& name) {
  Bytes bytes(name.begin(), name.end());
  // Fills the name up with zeros to its fixed length and would cut a longer one.
  bytes.resize(kNameLength, 0);
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Expects either the default flags or kAllFields; other flags would be given the expectations of
// the default layout.
std::vector<SMessage> AllMessages(uint32_t flags) {
  const bool full = flags == kAllFields;
  // Header bytes in flag order; the edit-buffer messages send byte 2 as 0.
  auto header = [&](bool editBuffer) {
    // In the default layout byte 3, here 0x13, and the name do not travel, which leaves three
    // bytes.
    Bytes bytes = full ? Bytes{0x41, static_cast<unsigned char>(editBuffer ? 0 : 7), 0x13, 0x02}
                       : Bytes{0x41, static_cast<unsigned char>(editBuffer ? 0 : 7), 0x02};
    return full ? Concat({bytes, NameBytes("Deep Kit")}) : bytes;
  };
  // What the handler sees for fields that were not sent: 0 for byte 3 and an empty name.
  const unsigned char h3 = full ? 0x13 : 0;
  const std::string name = full ? "Deep Kit" : "";
  // The data writers are given the same byte 2, byte 3 and name in both layouts, so differences in
  // what is expected come from the flags and the kind of message alone. The edit-buffer entries
  // record no byte 2.
  return {
      {"CReqSendCC",
       CReqSendCC::kID,
       Writer<CReqSendCC>([](CReqSendCC& m) { m.SetValue(0x25); }),
       {0x25},
       {0x25},
       {},
       ""},
      {"CQryPatch_EditBuffer",
       CQryPatch_EditBuffer::kID,
       Writer<CQryPatch_EditBuffer>([](CQryPatch_EditBuffer& m) { m.SetValue(0x7F); }),
       {0x7F},
       {0x7F},
       {},
       ""},
      {"CDtaPatch_EditBuffer",
       CDtaPatch_EditBuffer::kID,
       DataWriter<CDtaPatch_EditBuffer>(flags, 0x41, 7, 0x13, 0x02, "Deep Kit", kSeven),
       Concat({header(true), kSevenPacked}),
       {0x41, h3, 0x02, flags},
       kSeven,
       name},
      {"CQryPatch_File",
       CQryPatch_File::kID,
       Writer<CQryPatch_File>([](CQryPatch_File& m) {
         m.SetBank(0x47);
         m.SetLocation(49);
       }),
       {0x47, 49},
       {0x47, 49},
       {},
       ""},
      {"CDtaPatch_File", CDtaPatch_File::kID,
       DataWriter<CDtaPatch_File>(flags, 0x41, 7, 0x13, 0x02, "Deep Kit", kSeven),
       Concat({header(false), kSevenPacked}),
       full ? Fields{0x41, 7, 0x13, 0x02, flags} : Fields{0x41, 7, 0, 0x02, flags}, kSeven, name},
      {"CQryPerf_EditBuffer",
       CQryPerf_EditBuffer::kID,
       Writer<CQryPerf_EditBuffer>([](CQryPerf_EditBuffer& m) { m.SetValue(0x11); }),
       {0x11},
       {0x11},
       {},
       ""},
      {"CDtaPerf_EditBuffer",
       CDtaPerf_EditBuffer::kID,
       DataWriter<CDtaPerf_EditBuffer>(flags, 0x41, 7, 0x13, 0x02, "Deep Kit", kSeven),
       Concat({header(true), kSevenPacked}),
       {0x41, h3, 0x02, flags},
       kSeven,
       name},
      {"CQryPerf_File",
       CQryPerf_File::kID,
       Writer<CQryPerf_File>([](CQryPerf_File& m) {
         m.SetBank(0x41);
         m.SetLocation(0);
       }),
       {0x41, 0x00},
       {0x41, 0},
       {},
       ""},
      {"CDtaPerf_File", CDtaPerf_File::kID,
       DataWriter<CDtaPerf_File>(flags, 0x41, 7, 0x13, 0x02, "Deep Kit", kSeven),
       Concat({header(false), kSevenPacked}),
       full ? Fields{0x41, 7, 0x13, 0x02, flags} : Fields{0x41, 7, 0, 0x02, flags}, kSeven, name},
      {"CAckPerf_File",
       CAckPerf_File::kID,
       Writer<CAckPerf_File>([](CAckPerf_File& m) {
         m.SetBank(0x47);
         m.SetLocation(49);
         m.SetResult(kResult_MemoryProtected);
       }),
       {0x47, 49, 0x02},
       {0x47, 49, kResult_MemoryProtected},
       {},
       ""},
  };
}

// Both framings and both header layouts: write, receive, and check what the
// handler saw and that the message writes back to the same frame.
TEST(ProgDumpMessages, EveryMessageBothWaysInEitherFraming) {
  // The braces turn the enumerator into a uint32_t, so both elements of the list have one type.
  for (uint32_t flags : {uint32_t{kHeaderFlags_Default}, kAllFields}) {
    for (bool midi : {true, false}) {
      CTestPortMIDI midiPort;
      CTestPortUSB usbPort;
      // The two ports are different types; casting one to the base gives the conditional a common
      // type and makes it refer to the port itself.
      Quor::Port::CPortBase& port = midi ? static_cast<Quor::Port::CPortBase&>(midiPort) : usbPort;
      // A frame does not say which header layout it uses, so the receiver has to be given the
      // flags the writer used. Declared after the ports because it holds on to one of them.
      CRecordingProgDump dump(port, flags);
      for (const SMessage& c : AllMessages(flags)) {
        const std::string what =
            std::string(c.handler) + (midi ? " MIDI " : " USB ") + std::to_string(flags);
        const Bytes frame = WriteMessage(dump, c.write);
        // The table lists payloads in MIDI form only, so the USB frame is judged by the round
        // trip.
        if (midi) {
          EXPECT_EQ(MIDIFrame(c.id, c.midiPayload), frame) << what;
        }
        dump.m_calls = 0;
        EXPECT_EQ(SResult::kOK, midi ? midiPort.Receive(frame) : usbPort.Receive(frame)) << what;
        ASSERT_EQ(1, dump.m_calls) << what;
        EXPECT_STREQ(c.handler, dump.m_last.m_handler) << what;
        EXPECT_EQ(c.fields, dump.m_last.m_fields) << what;
        EXPECT_EQ(c.data, dump.m_last.m_data) << what;
        EXPECT_EQ(c.name, dump.m_last.m_name) << what;
        EXPECT_EQ(frame, dump.m_last.m_rewritten) << what;
      }
    }
  }
}

TEST(ProgDumpMessages, USBFormCarriesPlainBytes) {
  CTestPortUSB port;
  CRecordingProgDump dump(port);
  const Bytes data = {0x80, 0xFF, 0x00};
  // Header bytes and block keep their bit 0x80, and the three block bytes are not packed. Header
  // byte 3 is absent because the default flags leave it out.
  EXPECT_EQ(USBFrame(8, {0xC1, 0x85, 0x82, 0x80, 0xFF, 0x00}),
            WriteMessage(dump, DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0xC1, 0x85, 0, 0x82,
                                                         nullptr, data)));
  EXPECT_EQ(USBFrame(0, {0x85}),
            WriteMessage(dump, Writer<CReqSendCC>([](CReqSendCC& m) { m.SetValue(0x85); })));
}

TEST(ProgDumpMessages, MIDIFormMasksEveryByte) {
  CTestPortMIDI port;
  CRecordingProgDump dump(port, kAllFields);
  // 0x85 & 0x7F = 0x05: the top bit is dropped, with no error.
  EXPECT_EQ(MIDIFrame(0, {0x05}),
            WriteMessage(dump, Writer<CReqSendCC>([](CReqSendCC& m) { m.SetValue(0x85); })));
  EXPECT_EQ(MIDIFrame(1, {0x7F}),
            WriteMessage(dump, Writer<CQryPatch_EditBuffer>(
                                   [](CQryPatch_EditBuffer& m) { m.SetValue(0xFF); })));
  EXPECT_EQ(MIDIFrame(9, {0x41, 0x05, 0x7F}),
            WriteMessage(dump, Writer<CAckPerf_File>([](CAckPerf_File& m) {
                           m.SetBank(0xC1);
                           m.SetLocation(0x85);
                           // Not one of the named results; it is there to show that the result
                           // byte is masked as well, to 0x7F.
                           m.SetResult(static_cast<EResult>(0xFF));
                         })));
  const char name[] = "\xC1\xE2";
  const Bytes frame =
      WriteMessage(dump, DataWriter<CDtaPerf_File>(kAllFields, 0xC1, 0x82, 0x83, 0x84, name, {}));
  // The name is masked character by character, 0xC1 to 0x41 and 0xE2 to 0x62. The block is empty,
  // so the header is the whole payload.
  EXPECT_EQ(MIDIFrame(8, Concat({{0x41, 0x02, 0x03, 0x04}, NameBytes("\x41\x62")})), frame);
}

// A frame whose data block is 7 bytes occupies exactly 8; a block of 3
// bytes occupies 3, the last 3 of its 24 bits not transmitted, and reading 3
// packed bytes yields 3 bytes whose last low bits come from the check byte.
TEST(ProgDumpDataBlock, PackingCountsOnlyWholeSevenBitBytes) {
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  // 7 prolog, 3 header, 8 packed and 2 epilog bytes.
  EXPECT_EQ(20u, WriteMessage(dump, DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0x40, 5, 0, 2,
                                                              nullptr, kSeven))
                     .size());

  const Bytes three = {0xAB, 0xCD, 0xEF};
  const Bytes frame = WriteMessage(
      dump, DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0x40, 5, 0, 2, nullptr, three));
  // 10101011 11001101 11101111 -> 1010101 1110011 0111101 (111 left out)
  EXPECT_EQ(MIDIFrame(8, {0x40, 0x05, 0x02, 0x55, 0x73, 0x3D}), frame);

  ASSERT_EQ(SResult::kOK, port.Receive(frame));
  ASSERT_EQ(3u, dump.m_last.m_data.size());
  const unsigned char check = frame[frame.size() - 2];
  EXPECT_EQ(0xAB, dump.m_last.m_data[0]);
  EXPECT_EQ(0xCD, dump.m_last.m_data[1]);
  // The three packed bytes carry 21 of the 24 bits. The reader takes the missing three from the
  // top data bits of the next byte, which is the check byte: 0xEF & 0xF8 = 0xE8 is kept and the
  // low three bits are its bits 0x40, 0x20 and 0x10.
  EXPECT_EQ((0xEF & 0xF8) | ((check >> 4) & 0x07), dump.m_last.m_data[2]);
}

TEST(ProgDumpDataBlock, WriteAndReadAgreeInLengthForEveryBlockSize) {
  std::mt19937 random(45);
  for (uint32_t n = 0; n <= 40; ++n) {
    const Bytes data = RandomBytes(random, n);
    // Twice the block and two more bytes leave room for the packed form and for the byte after it,
    // also when n is 0.
    Bytes frame(n * 2 + 2, 0x00);
    Quor::CBitStreamO out(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    ASSERT_TRUE(WriteMIDIBuffer(&out, data.data(), n));
    const uint32_t packed = out.GetPos() / 8;
    EXPECT_EQ(GetPackedLength(n), packed);
    // Rounded down: 3 bytes give 24 / 7 = 3, and 40 bytes give 320 / 7 = 45.
    EXPECT_EQ(8 * n / 7, packed);
    // The write is needed although the buffer began as zeros: the bits that do not fill a whole
    // seven-bit byte can be left in this byte, beyond the position reported, and the reader would
    // pick them up.
    out.Wr_U8(0x00);  // the byte that follows the block, as the check byte does

    Bytes back(n, 0xEE);
    const Quor::CBitStreamI in(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    ASSERT_EQ(static_cast<int32_t>(n), ReadMIDIBuffer({back.data(), n}, in, packed)) << n;
    // Only whole 7-bit bytes travel: the low n mod 7 bits of the last byte
    // come from the byte after the block (zero here).
    for (uint32_t i = 0; i < n; ++i) {
      // 8 * n leaves the remainder n % 7 when divided by 7, so that many bits are missing from the
      // last byte: 3 for a block of 3, none for 7 or 14.
      const unsigned char lost = (i + 1 == n) ? Quor::g_maskLow[n % 7] : 0;
      EXPECT_EQ(data[i] & ~lost, back[i]) << n << " bytes, byte " << i;
    }
  }
}

// Whole runs of 7 bytes are moved in one piece; the bytes must be those the
// MIDI-safe stream gives field by field, over any previous buffer content.
TEST(ProgDumpDataBlock, BlocksAreTheMIDIStreamsFieldByField) {
  std::mt19937 random(77);
  for (uint32_t n = 0; n <= 30; ++n) {
    const Bytes data = RandomBytes(random, n);
    for (unsigned char fill : {0x00, 0xFF}) {
      Bytes packed(40, fill), expected(40, fill);
      Quor::CBitStreamO out(packed.data(), 40 * 8);
      // Starting at byte 1 leaves a byte in front of the block, and the comparison of the whole
      // buffer shows that it stays untouched.
      out.SetPos(8);
      ASSERT_TRUE(WriteMIDIBuffer(&out, data.data(), n));
      Quor::CMIDIStreamO reference(expected.data() + 1, 39);
      for (unsigned char b : data) {
        reference.Wr_U8(b);
      }
      // This includes the byte after the counted block. For 3 bytes the last 3 bits stand at the
      // top of a fourth packed byte, as in the reference.
      ASSERT_EQ(expected, packed) << n << " bytes over " << int(fill);
      // Both positions count whole packed bytes only, so after 3 bytes the output stands 3 bytes
      // past its start and the next write covers the leftover bits.
      EXPECT_EQ(8 + 8 * reference.GetPos(), out.GetPos());

      const uint32_t count = GetUnpackedLength(GetPackedLength(n));
      // The spare byte at the end keeps its 0xEE in both arrays unless the reader writes past the
      // count.
      Bytes back(count + 1, 0xEE), referenceBack(count + 1, 0xEE);
      const Quor::CBitStreamI in(packed.data(), 40 * 8);
      in.SetPos(8);
      ASSERT_EQ(static_cast<int32_t>(count),
                ReadMIDIBuffer({back.data(), count}, in, GetPackedLength(n)));
      const Quor::CMIDIStreamI referenceIn(packed.data() + 1, 39);
      for (uint32_t i = 0; i < count; ++i) {
        referenceBack[i] = referenceIn.Rd_U8();
      }
      EXPECT_EQ(referenceBack, back) << n;
      EXPECT_EQ(8 + 8 * referenceIn.GetPos(), in.GetPos());
    }
  }
}

// A received block may hold any bytes; bit 0x80 carries nothing.
TEST(ProgDumpDataBlock, UnpackingAnyBytesIsTheMIDIStreamsFieldByField) {
  std::mt19937 random(78);
  for (uint32_t packed = 0; packed <= 30; ++packed) {
    // The last byte unpacked may need bits from the byte behind the block, so the frame is made
    // longer than the block. With 3 packed bytes, 24 bits are read where the block has 21.
    const Bytes frame = RandomBytes(random, packed + 2);
    const uint32_t count = GetUnpackedLength(packed);
    Bytes back(count), expected(count);
    const Quor::CBitStreamI in(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    ASSERT_EQ(static_cast<int32_t>(count), ReadMIDIBuffer({back.data(), count}, in, packed));
    const Quor::CMIDIStreamI reference(frame.data(), static_cast<uint32_t>(frame.size()));
    for (auto& b : expected) {
      b = reference.Rd_U8();
    }
    EXPECT_EQ(expected, back) << packed;
  }
}

// A block packed with its last byte completed by zero bits is one byte
// longer unless its length is a multiple of 7.
TEST(ProgDumpDataBlock, ZeroCompletedBlocksReadBackOneByteLonger) {
  for (uint32_t n : {6u, 7u, 13u, 14u}) {
    // Rounds up where the writer rounds down: 6 bytes give (48 + 6) / 7 = 7 packed bytes. These
    // hold 49 bits, which unpack to 7 bytes, the last of them made of a single bit and borrowed
    // ones.
    const uint32_t packed = (8 * n + 6) / 7;
    Bytes frame(packed + 2, 0x00);
    Bytes back(n + 1);
    const Quor::CBitStreamI in(frame.data(), static_cast<uint32_t>(frame.size() * 8));
    EXPECT_EQ(static_cast<int32_t>(n % 7 == 0 ? n : n + 1),
              ReadMIDIBuffer({back.data(), n + 1}, in, packed))
        << n;
  }
}

TEST(ProgDumpDataBlock, ReadMIDIBufferRefusesWhatWouldNotFit) {
  Bytes frame(16, 0x7F);
  const Quor::CBitStreamI in(frame.data(), 16 * 8);
  Bytes destination(7, 0xEE);
  // 9 packed bytes unpack to 8: one more than the destination holds.
  EXPECT_EQ(-1, ReadMIDIBuffer({destination.data(), 7}, in, 9));
  EXPECT_EQ(Bytes(7, 0xEE), destination);
  EXPECT_EQ(0u, in.GetPos());
  EXPECT_EQ(7, ReadMIDIBuffer({destination.data(), 7}, in, 8));
  // 16 packed bytes need 15 bytes' worth of bits from 8 on: past the end.
  Bytes large(15);
  // From byte 8 only 8 of the 16 bytes remain, fewer than the 16 asked for, and the refusal leaves
  // the position at 64.
  in.SetPos(8 * 8);
  EXPECT_EQ(-1, ReadMIDIBuffer({large.data(), 15}, in, 16));
  EXPECT_EQ(64u, in.GetPos());
}

TEST(ProgDumpDataBlock, WriteMIDIBufferRefusesABlockPastTheBuffer) {
  const Bytes data(8, 0xFF);
  Bytes buffer(9, 0x00);
  Quor::CBitStreamO out(buffer.data(), 9 * 8);
  out.SetPos(8);
  // 8 bytes need 64 bits: 9 seven-bit bytes, one more than the 8 left.
  EXPECT_FALSE(WriteMIDIBuffer(&out, data.data(), 8));
  EXPECT_EQ(Bytes(9, 0x00), buffer);
  EXPECT_EQ(8u, out.GetPos());
  // From the start all 9 bytes are free, and 7 bytes take 8 of them.
  out.SetPos(0);
  EXPECT_TRUE(WriteMIDIBuffer(&out, data.data(), 7));
  EXPECT_EQ(64u, out.GetPos());
}

// The transmit buffer holds 7 prolog, 3 header, 280 packed and 2 epilog bytes.
TEST(ProgDumpBounds, BlockOfMoreThan245BytesIsRefusedBeforeWriting) {
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  // 245 bytes pack into 280, and 7 + 3 + 280 + 2 = 292. With 246 the block has 1968 bits, more
  // than 280 seven-bit bytes hold. WriteMessage returns an empty frame when Write gives 0.
  for (uint32_t n : {245u, 246u, 300u}) {
    const Bytes frame = WriteMessage(
        dump,
        DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0x40, 5, 0, 2, nullptr, Bytes(n, 0x5A)));
    EXPECT_EQ(n <= 245 ? 292u : 0u, frame.size()) << n;
  }
  // Nothing at all is written when the frame does not fit.
  const Bytes data(246, 0x5A);
  // Exactly the size of the largest frame; the 0xAA filling shows that not even the prolog is
  // written before the size is tested.
  Bytes buffer(292, 0xAA);
  Quor::CBitStreamO stream(buffer.data(), 292 * 8);
  CDtaPerf_File message(dump, kHeaderFlags_Default);
  message.SetData(data.data(), 246);
  EXPECT_EQ(0u, message.Write(&stream));
  EXPECT_EQ(0u, stream.GetPos());
  EXPECT_EQ(Bytes(292, 0xAA), buffer);
}

TEST(ProgDumpBounds, USBBlockMustFitTheBufferToo) {
  CTestPortUSB port;
  CRecordingProgDump dump(port);
  // USB framing takes 16 + 3 + 2 = 21 bytes, and as the block is not packed, 271 data bytes fill
  // the buffer; one more is refused.
  const Bytes fits =
      WriteMessage(dump, DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0x40, 5, 0, 2, nullptr,
                                                   Bytes(292 - 21, 0x5A)));
  EXPECT_EQ(292u, fits.size());
  EXPECT_TRUE(WriteMessage(dump, DataWriter<CDtaPerf_File>(kHeaderFlags_Default, 0x40, 5, 0, 2,
                                                           nullptr, Bytes(292 - 20, 0x5A)))
                  .empty());
}

TEST(ProgDumpBounds, DataBlockBeyondTheSharedBufferReachesNoHandler) {
  CTestPortMIDI midiPort;
  CRecordingProgDump midi(midiPort);
  CTestPortUSB usbPort;
  CRecordingProgDump usb(usbPort);
  const Bytes header = {0x40, 0x05, 0x02};
  // 292 packed bytes unpack to exactly 256, 293 to 257.
  EXPECT_EQ(SResult::kOK, midiPort.Receive(MIDIFrame(8, Concat({header, Bytes(293, 0x55)}))));
  EXPECT_EQ(SResult::kOK, usbPort.Receive(USBFrame(8, Concat({header, Bytes(257, 0x55)}))));
  EXPECT_EQ(0, midi.m_calls);
  EXPECT_EQ(0, usb.m_calls);
  EXPECT_EQ(1, midi.m_damaged);
  // 292 * 7 = 2044 bits round up to 256 bytes, which just fits.
  EXPECT_EQ(SResult::kOK, midiPort.Receive(MIDIFrame(8, Concat({header, Bytes(292, 0x55)}))));
  EXPECT_EQ(SResult::kOK, usbPort.Receive(USBFrame(8, Concat({header, Bytes(256, 0x55)}))));
  ASSERT_EQ(1, midi.m_calls);
  ASSERT_EQ(1, usb.m_calls);
  // Only the size is compared here, because packed 0x55 bytes unpack to other values; the USB
  // block arrives as sent.
  EXPECT_EQ(256u, midi.m_last.m_data.size());
  EXPECT_EQ(Bytes(256, 0x55), usb.m_last.m_data);
}

TEST(ProgDumpBounds, ShortPayloadsReachNoHandler) {
  for (uint32_t flags : {uint32_t{kHeaderFlags_Default}, kAllFields}) {
    CTestPortMIDI midiPort;
    CRecordingProgDump midi(midiPort, flags);
    CTestPortUSB usbPort;
    CRecordingProgDump usb(usbPort, flags);
    int cut = 0;
    for (const SMessage& c : AllMessages(flags)) {
      // Takes the USB framing off again, leaving the payload from which the shortened ones are
      // cut.
      const Bytes usbPayload = PayloadOf(WriteMessage(usb, c.write), false);
      // A data message's fields end with its header; its block may be empty.
      const size_t needed = c.data.empty() ? c.midiPayload.size() : GetHeaderSize(flags);
      // One damaged frame is expected for each length from 0 to needed - 1, in each framing. With
      // the default flags the ten messages add up to 22.
      cut += static_cast<int>(needed);
      for (size_t length = 0; length < needed; ++length) {
        const Bytes payload(c.midiPayload.begin(),
                            c.midiPayload.begin() + static_cast<long>(length));
        // The same lengths serve for USB, since up to the block each field takes as many bytes as
        // in a MIDI payload.
        const Bytes usbCut(usbPayload.begin(), usbPayload.begin() + static_cast<long>(length));
        EXPECT_EQ(SResult::kOK, midiPort.Receive(MIDIFrame(c.id, payload)))
            << c.handler << " " << length;
        EXPECT_EQ(SResult::kOK, usbPort.Receive(USBFrame(c.id, usbCut)))
            << c.handler << " " << length;
      }
    }
    EXPECT_EQ(0, midi.m_calls) << flags;
    EXPECT_EQ(0, usb.m_calls) << flags;
    // Each frame cut short was damaged, as far as the protocol can tell.
    EXPECT_EQ(cut, midi.m_damaged) << flags;
    EXPECT_EQ(cut, usb.m_damaged) << flags;
  }
}

TEST(ProgDumpBounds, PayloadOfJustTheHeaderIsAnEmptyBlock) {
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  // The shortest payload a data message may have with the default flags; one byte less counts as
  // damaged.
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(8, {0x41, 0x07, 0x02})));
  ASSERT_EQ(1, dump.m_calls);
  EXPECT_EQ((Fields{0x41, 7, 0, 2, 11}), dump.m_last.m_fields);
  EXPECT_TRUE(dump.m_last.m_data.empty());
}

TEST(ProgDumpDispatch, OnlyVersionsOneToThreeAndKnownIdentifiersReachHandlers) {
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  const Bytes query = {0x40, 0x05};
  for (unsigned version : {0u, 4u, 0x7Fu}) {
    EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(7, query, version))) << version;
  }
  // A data message of version 4 is turned away just like a query; its payload is complete, so the
  // version is the only reason.
  EXPECT_EQ(SResult::kOK,
            port.Receive(MIDIFrame(8, Concat({{0x40, 0x05, 0x02}, kSevenPacked}), 4)));
  // One above the highest identifier in use, that of the acknowledgement.
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(10, query)));
  EXPECT_EQ(0, dump.m_calls);
  // An unknown version or identifier is ignored and not counted as damage, unlike a payload that
  // is too short.
  EXPECT_EQ(0, dump.m_damaged);
  for (unsigned version : {1u, 2u, 3u}) {
    EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(7, query, version))) << version;
  }
  EXPECT_EQ(3, dump.m_calls);
}

TEST(ProgDumpEditBuffer, HeaderByteTwoTravelsAsZeroAndIsDropped) {
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  EXPECT_EQ(SResult::kOK, port.Receive(MIDIFrame(6, Concat({{0x41, 0x33, 0x02}, kSevenPacked}))));
  ASSERT_EQ(1, dump.m_calls);
  // The 0x33 is nowhere in the fields: they are byte 1, byte 3, which was not sent, byte 4 and the
  // flags. Written back, byte 2 is 0.
  EXPECT_EQ((Fields{0x41, 0, 2, 11}), dump.m_last.m_fields);
  EXPECT_EQ(kSeven, dump.m_last.m_data);
  EXPECT_EQ(MIDIFrame(6, Concat({{0x41, 0x00, 0x02}, kSevenPacked})), dump.m_last.m_rewritten);
}

TEST(ProgDumpSharedBuffer, EveryDataMessageLandsInTheOneBuffer) {
  CTestPortMIDI port;
  // Keeps the address of the block as well as the copy its base class makes, to show that the
  // message points into the shared buffer. A handler that needs the bytes later must copy them.
  struct CKeeper : CRecordingProgDump {
    using CRecordingProgDump::CRecordingProgDump;
    void OnData(const CDtaPerf_File& m) override {
      CRecordingProgDump::OnData(m);
      m_pointer = m.GetData();
    }
    const unsigned char* m_pointer = nullptr;
  } dump(port);
  const Quor::CArray<unsigned char> shared = CProgDumpBase::GetSharedBuffer();
  EXPECT_EQ(CProgDumpBase::kSharedBufferSize, shared.m_count);
  ASSERT_EQ(SResult::kOK, port.Receive(MIDIFrame(8, Concat({{0x40, 0x05, 0x02}, kSevenPacked}))));
  EXPECT_EQ(shared.m_data, dump.m_pointer);
  EXPECT_EQ(kSeven, Bytes(shared.m_data, shared.m_data + 7));
  // The next data message overwrites it.
  ASSERT_EQ(SResult::kOK, port.Receive(MIDIFrame(8, Concat({{0x40, 0x06, 0x02}, Bytes(8, 0x00)}))));
  // Eight packed zero bytes unpack to seven zero bytes, which replace the earlier block at the
  // same address.
  EXPECT_EQ(Bytes(7, 0x00), Bytes(shared.m_data, shared.m_data + 7));
}

TEST(ProgDumpSharedBuffer, AnotherReceivingThreadUnpacksIntoBytesOfItsOwn) {
  // The built-in drum parses on its own thread while the application parses
  // on the main thread; a block one of them unpacks must not change the other's.
  CTestPortMIDI port;
  CRecordingProgDump dump(port);
  ASSERT_EQ(SResult::kOK, port.Receive(MIDIFrame(8, Concat({{0x40, 0x05, 0x02}, kSevenPacked}))));
  const Quor::CArray<unsigned char> mine = CProgDumpBase::GetSharedBuffer();
  Quor::CArray<unsigned char> theirs{};
  std::thread other([&] {
    CTestPortMIDI otherPort;
    CRecordingProgDump otherDump(otherPort);
    // A failed assertion leaves only the thread's function; theirs then stays empty and the count
    // check after the join fails as well.
    ASSERT_EQ(SResult::kOK,
              otherPort.Receive(MIDIFrame(8, Concat({{0x40, 0x06, 0x02}, Bytes(8, 0x00)}))));
    theirs = CProgDumpBase::GetSharedBuffer();
  });
  // The join has to come before theirs is read, as the other thread writes it. Afterwards only its
  // address and count are compared and nothing is read through it, since the buffer belonged to a
  // thread that has ended.
  other.join();
  EXPECT_EQ(CProgDumpBase::kSharedBufferSize, theirs.m_count);
  EXPECT_NE(mine.m_data, theirs.m_data);
  EXPECT_EQ(kSeven, Bytes(mine.m_data, mine.m_data + 7));
}

TEST(ProgDumpHeader, SizesFollowTheFlags) {
  // The flags 1, 2, 4 and 8 add one byte each and 16 adds the 32-byte name: 27 = 16 + 8 + 2 + 1
  // gives 35.
  const std::pair<uint32_t, uint32_t> sizes[] = {{0, 0},   {1, 1},   {11, 3}, {15, 4},
                                                 {16, 32}, {31, 36}, {27, 35}};
  for (const auto& [flags, size] : sizes) {
    EXPECT_EQ(size, GetHeaderSize(flags)) << flags;
  }
  EXPECT_EQ(11u, uint32_t{kHeaderFlags_Default});
}

TEST(ProgDumpHeader, WritersAndReaderCountTheSameBytes) {
  Bytes buffer(40, 0x00);
  Quor::CBitStreamO out(buffer.data(), 40 * 8);
  const char name[kNameLength] = "Snare";
  // The plain writer keeps 0xC1 and 0x84 as they are, while the MIDI writer below turns them into
  // 0x41 and 0x04. Flags 11 leave out byte 3 and the name, although both are passed.
  EXPECT_EQ(3u, WriteDefaultHeader(&out, 11, 0xC1, 2, 3, 0x84, name));
  EXPECT_EQ((Bytes{0xC1, 0x02, 0x84}), Bytes(buffer.begin(), buffer.begin() + 3));
  EXPECT_EQ(36u, WriteMIDIHeader(&out, 31, 0xC1, 2, 3, 0x84, name));
  EXPECT_EQ((Bytes{0x41, 0x02, 0x03, 0x04, 'S', 'n'}),
            Bytes(buffer.begin() + 3, buffer.begin() + 9));

  const Quor::CBitStreamI in(buffer.data(), 40 * 8);
  unsigned char b1 = 0, b2 = 0, b3 = 0, b4 = 0;
  char back[kNameLength] = {};
  // The reader has to be given the flags of the header that was written, as the bytes do not tell
  // them. Byte 3 comes back as 0 because it was not sent.
  EXPECT_EQ(3u, ReadDefaultHeader(in, 11, &b1, &b2, &b3, &b4, back));
  EXPECT_EQ((Bytes{0xC1, 0x02, 0x00, 0x84}), (Bytes{b1, b2, b3, b4}));
  EXPECT_EQ(36u, ReadDefaultHeader(in, 31, &b1, &b2, &b3, &b4, back));
  EXPECT_STREQ("Snare", back);
  // 3 + 36 bytes: the reader used up exactly what the two writers put in.
  EXPECT_EQ(39u * 8, in.GetPos());
}

TEST(ProgDumpResults, AcknowledgementTexts) {
  // Codes without a text of their own, up to the 0x7F that a masked result byte can reach, give
  // the unknown-error text.
  const std::pair<uint32_t, const char*> texts[] = {
      {0, "Success"},        {1, "File does not exist"}, {2, "Memory is protected"},
      {3, "Checksum error"}, {4, "Write error"},         {5, "Read error"},
      {6, "Unknown error"},  {0x7F, "Unknown error"},
  };
  for (const auto& [code, text] : texts) {
    EXPECT_STREQ(text, GetResultString(static_cast<EResult>(code))) << code;
  }
}

}  // namespace
