/*
 * Checks the MIDI-safe bit streams, which put seven data bits into a byte and leave bit 0x80
 * clear, against literal encodings and against a bit-by-bit model of the same mapping. The random
 * test keeps a model array beside the buffer the streams work on and compares the two after each
 * write, so a stray change anywhere in the buffer shows. The remaining tests pin down byte
 * positions, sign extension and where a MIDI-safe stream starts when it is laid over an ordinary
 * bit stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quor/BitStream.h"
#include "quor/MIDIStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Data bit k is the bit of value 0x40 >> (k % 7) in byte k / 7; a byte that
// receives a bit loses its bit 0x80.
void ModelPut(Bytes& bytes, uint32_t pos, uint32_t value, uint32_t n) {
  // The field goes in top bit first: bit n - 1 - i of value lands at position pos + i. Position 8,
  // for example, is byte 1 with mask 0x40 >> 1 = 0x20. With n of 0 no byte changes, not even its
  // bit 0x80.
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t k = pos + i;
    const unsigned char mask = static_cast<unsigned char>(0x40u >> (k % 7));
    unsigned char& byte = bytes[k / 7];
    byte &= 0x7F;
    byte =
        static_cast<unsigned char>(((value >> (n - 1 - i)) & 1u) ? (byte | mask) : (byte & ~mask));
  }
}

// The shift 6 - k % 7 picks the same bit as ModelPut's mask. The result is right-aligned and is 0
// for n of 0; n may not exceed 32, the width of value.
uint32_t ModelGet(const Bytes& bytes, uint32_t pos, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t k = pos + i;
    value = (value << 1) | ((bytes[k / 7] >> (6 - k % 7)) & 1u);
  }
  return value;
}

void AlignOut(Quor::CMIDIStreamO& out) {
  // Without this test an aligned stream would receive 7 - 0 = 7 zero bits, a whole extra byte.
  // After 16 bits, 16 % 7 = 2, so 5 zero bits complete the third byte.
  if (out.GetBitPos() % 7) {
    out.Wr_U(0, 7 - out.GetBitPos() % 7);
  }
}

struct SAligned {
  std::string name;
  uint32_t value;
  uint32_t bits;
  Bytes bytes;
};

TEST(MIDIStream, AlignedValuesBothWays) {
  // 0x1234 splits from the top into 0001001 0001101 00, which gives 0x09, 0x0D and, completed by
  // zeros, 0x00.
  const SAligned cases[] = {
      {"16-bit 0x1234", 0x1234, 16, {0x09, 0x0D, 0x00}},
      {"16-bit 0xFFFF", 0xFFFF, 16, {0x7F, 0x7F, 0x60}},
      {"16-bit 0x0123", 0x0123, 16, {0x00, 0x48, 0x60}},
      {"32-bit 0x12345678", 0x12345678, 32, {0x09, 0x0D, 0x0A, 0x67, 0x40}},
  };
  for (const SAligned& c : cases) {
    // Starting from 0xFF shows that the writer replaces old bits, 0x80 included, and does not
    // merely set its own.
    for (unsigned char fill : {0x00, 0xFF}) {
      Bytes buffer(c.bytes.size(), fill);
      Quor::CMIDIStreamO out(buffer.data(), static_cast<uint32_t>(buffer.size()));
      out.Wr_U(c.value, c.bits);
      AlignOut(out);
      EXPECT_EQ(c.bytes, buffer) << c.name << " over " << int(fill);
      EXPECT_EQ(c.bytes.size(), out.GetPos()) << c.name;
    }
    Quor::CMIDIStreamI in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(c.value, c.bits == 16 ? in.Rd_U16() : in.Rd_U32()) << c.name;
  }
}

TEST(MIDIStream, SevenBytesBecomeEightBothWays) {
  const Bytes data = {0x80, 0x01, 0xFF, 0x00, 0x55, 0xAA, 0x7F};
  // 56 bits fill eight groups of seven exactly, so no alignment step is needed here.
  const Bytes packed = {0x40, 0x00, 0x3F, 0x70, 0x02, 0x56, 0x54, 0x7F};
  Bytes buffer(8, 0xFF);
  Quor::CMIDIStreamO out(buffer.data(), 8);
  for (unsigned char b : data) {
    out.Wr_U8(b);
  }
  EXPECT_EQ(packed, buffer);
  EXPECT_EQ(8u, out.GetPos());
  Quor::CMIDIStreamI in(packed.data(), 8);
  Bytes back;
  for (size_t i = 0; i < data.size(); ++i) {
    back.push_back(in.Rd_U8());
  }
  EXPECT_EQ(data, back);
}

// Random fields over random bytes, compared with the bit mapping: written bits
// land where the mapping says, bytes that receive none stay as they were.
TEST(MIDIStream, AgreesWithTheSevenBitMapping) {
  std::mt19937 random(1812);
  const uint32_t kBytes = 20;
  Bytes model(kBytes);
  for (auto& b : model) {
    b = static_cast<unsigned char>(random());
  }
  Bytes buffer = model;
  Quor::CMIDIStreamO out(buffer.data(), kBytes);
  // The reader shares the writer's buffer, so its reads see what has been written so far.
  Quor::CMIDIStreamI in(buffer.data(), kBytes);
  for (int round = 0; round < 3000; ++round) {
    const uint32_t n = random() % 33;
    // The + 1 lets a field end exactly at the last data bit: with n of 32 the highest pos is 108,
    // and 108 + 32 = 140 = 20 * 7.
    const uint32_t pos = random() % (kBytes * 7 - n + 1);
    const uint32_t value = static_cast<uint32_t>(random());
    // SetPos counts whole bytes, so reach odd bit positions with a 0-bit step.
    out.SetPos(pos / 7);
    for (uint32_t i = 0; i < pos % 7; ++i) {
      const uint32_t k = out.GetBitPos();
      // Writing a bit back unchanged still clears bit 0x80 of its byte, so the model must take the
      // same step or the comparison below would fail.
      out.Wr_Bit(ModelGet(buffer, k, 1));
      ModelPut(model, k, ModelGet(model, k, 1), 1);
    }
    ASSERT_EQ(pos, out.GetBitPos());
    if (round % 3 == 0) {
      out.Wr_S(static_cast<int32_t>(value), n);
    } else {
      out.Wr_U(value, n);
    }
    // 1u << 32 is undefined, hence the separate case. The stream was given the unmasked value, so
    // it has to ignore the bits above n itself.
    ModelPut(model, pos, n == 32 ? value : value & ((1u << n) - 1), n);
    ASSERT_EQ(model, buffer) << n << " bits at " << pos;

    const uint32_t readN = random() % 33;
    const uint32_t readPos = random() % (kBytes * 7 - readN + 1);
    in.SetPos(readPos / 7);
    for (uint32_t i = 0; i < readPos % 7; ++i) {
      in.Rd_Bit();
    }
    ASSERT_EQ(ModelGet(model, readPos, readN), in.Rd_U(readN));
    ASSERT_EQ(readPos + readN, in.GetBitPos());
  }
}

TEST(MIDIStream, WritingOverFFBytesMatchesWritingOverZeros) {
  Bytes zeros(9, 0x00), ones(9, 0xFF);
  for (Bytes* buffer : {&zeros, &ones}) {
    Quor::CMIDIStreamO out(buffer->data(), 9);
    out.Wr_U7(0x15);
    out.Wr_U16(0xA5C3);
    out.Wr_Bit(1);
    out.Wr_U32(0xDEADBEEF);
    // 7 + 16 + 1 + 32 = 56 bits already end on a byte boundary, so this adds nothing and the
    // position is 8.
    AlignOut(out);
    EXPECT_EQ(8u, out.GetPos());
  }
  // The ninth byte received no bit and keeps its value.
  EXPECT_EQ(0x00, zeros[8]);
  EXPECT_EQ(0xFF, ones[8]);
  EXPECT_EQ(Bytes(zeros.begin(), zeros.end() - 1), Bytes(ones.begin(), ones.end() - 1));
}

TEST(MIDIStream, SingleBitKeepsTheOtherDataBitsOfItsByte) {
  Bytes buffer = {0xFF};
  Quor::CMIDIStreamO out(buffer.data(), 1);
  out.SetPos(0);
  out.Wr_U(0x7F, 2);  // 11: bit 0x80 goes, the data bits stay
  EXPECT_EQ(0x7F, buffer[0]);
  out.Wr_Bit(0);
  // The third data bit has the value 0x10, and 0x7F without it is 0x6F.
  EXPECT_EQ(0x6F, buffer[0]);
}

TEST(MIDIStream, PositionsCountWholeBytes) {
  Bytes buffer(4, 0x00);
  Quor::CMIDIStreamO out(buffer.data(), 4);
  out.Wr_U8(0xFF);
  EXPECT_EQ(8u, out.GetBitPos());
  EXPECT_EQ(1u, out.GetPos());
  AlignOut(out);
  EXPECT_EQ(2u, out.GetPos());
  // SetPos returns the byte position it leaves, 14 / 7 = 2, and moves to bit 3 * 7 = 21.
  EXPECT_EQ(2u, out.SetPos(3));
  EXPECT_EQ(21u, out.GetBitPos());

  Quor::CMIDIStreamI in(buffer.data(), 4);
  in.Rd_U(9);
  // Nine bits read is one whole byte and two bits; the position returned drops the two bits.
  EXPECT_EQ(1u, in.SetPos(2));
  EXPECT_EQ(14u, in.GetBitPos());
}

TEST(MIDIStream, SignedReadsExtendTheFieldsTopBit) {
  const Bytes buffer = {0x40, 0x7F, 0x7F, 0x40};
  Quor::CMIDIStreamI in(buffer.data(), 4);
  EXPECT_EQ(-64, in.Rd_S7());
  in.SetPos(0);
  EXPECT_EQ(64u, in.Rd_U7());
  in.SetPos(1);
  EXPECT_EQ(-1, in.Rd_S8());
  in.SetPos(1);
  EXPECT_EQ(-2, in.Rd_S16());  // 1111111 1111111 10
  in.SetPos(0);
  EXPECT_EQ(-2, in.Rd_S(2));  // 10
}

TEST(MIDIStream, SignedWritesStoreTheSameBits) {
  Bytes buffer(5, 0x00);
  Quor::CMIDIStreamO out(buffer.data(), 5);
  out.Wr_S7(-64);
  out.Wr_S8(-1);
  out.Wr_S16(-2);
  // The 31 bits are 1000000 1111111 1 111111 1111111 110; the last three give 0x60 because the
  // buffer started as zeros.
  EXPECT_EQ((Bytes{0x40, 0x7F, 0x7F, 0x7F, 0x60}), buffer);
  Quor::CMIDIStreamI in(buffer.data(), 5);
  EXPECT_EQ(-64, in.Rd_S7());
  EXPECT_EQ(-1, in.Rd_S8());
  EXPECT_EQ(-2, in.Rd_S16());
}

TEST(MIDIStream, OverABitStreamStartsAtItsByte) {
  Bytes buffer(10, 0x00);
  Quor::CBitStreamO bits(buffer.data(), 80);
  bits.SetPos(28);  // inside byte 3
  Quor::CMIDIStreamO out(bits);
  // Bit 28 lies in bits 24 to 31, so the stream starts at byte 3 and gets the 10 - 3 = 7 bytes
  // from there. The bit stream's own position stays where it was.
  EXPECT_EQ(buffer.data() + 3, out.GetBuffer());
  EXPECT_EQ(7u, out.GetSize());
  EXPECT_EQ(28u, bits.GetPos());
  out.Wr_U7(0x55);
  EXPECT_EQ(0x55, buffer[3]);

  Quor::CBitStreamI read(buffer.data(), 80);
  read.SetPos(24);
  Quor::CMIDIStreamI in(read);
  EXPECT_EQ(7u, in.GetSize());
  EXPECT_EQ(0x55u, in.Rd_U7());
  EXPECT_EQ(24u, read.GetPos());

  read.SetPos(80);  // at the end: nothing left
  EXPECT_EQ(0u, Quor::CMIDIStreamI(read).GetSize());
}

TEST(MIDIStream, ReaderAndWriterOverOneBufferMoveIndependently) {
  Bytes buffer(3, 0x00);
  Quor::CMIDIStreamIO io(buffer.data(), 3);
  io.Wr_U7(0x12);
  EXPECT_EQ(0x12u, io.Rd_U7());
  io.Wr_U7(0x34);
  // Reader and writer each bring a GetPos, so the call has to name the base it means.
  EXPECT_EQ(1u, io.CMIDIStreamI::GetPos());
  EXPECT_EQ(2u, io.CMIDIStreamO::GetPos());
  EXPECT_EQ(0x34u, io.Rd_U7());
}

}  // namespace
