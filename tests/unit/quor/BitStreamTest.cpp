/*
 * Checks bit-level reading and writing against hand-worked bytes and against a slow model that
 * moves one bit at a time. Most tests lay a writer and a reader over the same buffer, write
 * fields, compare the whole buffer so that damage to neighbouring bits shows, and read the fields
 * back. Positions and sizes are counted in bits. Calls with a position argument are tested beside
 * those that use and advance the stream's own position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "quor/BitStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Bit p is the bit of value 0x80 >> (p % 8) in byte p / 8; fields run from
// their most significant bit on. The streams must agree with this model.
struct SBitModel {
  Bytes bytes;

  // Takes the lowest n bits of value, highest first, and ignores the bits above them. Putting 5 in
  // three bits at position 8 sets masks 0x80 and 0x20 and clears 0x40 in byte 1, giving 0xA0 there
  // if the byte was zero. The caller keeps n at 32 or less and pos + n inside bytes; neither is
  // checked.
  void Put(uint32_t pos, uint32_t value, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t bit = (value >> (n - 1 - i)) & 1u;
      const uint32_t p = pos + i;
      const unsigned char mask = static_cast<unsigned char>(0x80u >> (p % 8));
      bytes[p / 8] =
          static_cast<unsigned char>(bit ? (bytes[p / 8] | mask) : (bytes[p / 8] & ~mask));
    }
  }
  // Shifts each bit in from the right, so the first bit read ends up highest; n = 0 gives 0.
  uint32_t Get(uint32_t pos, uint32_t n) const {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t p = pos + i;
      value = (value << 1) | ((bytes[p / 8] >> (7 - p % 8)) & 1u);
    }
    return value;
  }
};

uint32_t LowBits(uint32_t value, uint32_t n) {
  // Shifting a 32-bit value by 32 is undefined in C++, so the full width is handled apart. For n =
  // 3 the mask is 7, for n = 0 it is 0.
  return n == 32 ? value : value & ((1u << n) - 1);
}

TEST(BitStream, MaskTables) {
  const unsigned char low[9] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF};
  const unsigned char high[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
  // Entry k has k bits set, from the bottom in one table and from the top in the other: k = 3
  // gives 0x07 and 0xE0.
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(low[k], Quor::g_maskLow[k]) << k;
    EXPECT_EQ(high[k], Quor::g_maskHigh[k]) << k;
  }
}

// F0, then 5 in three bits, then 0x1234 across the byte boundaries.
TEST(BitStream, WorkedExampleBothWays) {
  struct SCase {
    unsigned char fill;
    Bytes expected;
  };
  // The bits after F0 are 101 00010, 010 00110 and 100, which make A2, 46 and the top of the last
  // byte. The five bits left over keep the fill: 0x80 over zeros, 0x9F over ones.
  for (const SCase& c :
       {SCase{0x00, {0xF0, 0xA2, 0x46, 0x80}}, SCase{0xFF, {0xF0, 0xA2, 0x46, 0x9F}}}) {
    Bytes buffer(4, c.fill);
    Quor::CBitStreamO out(buffer.data(), 32);
    out.Wr_U8(0xF0);
    out.Wr_U(5, 3);
    out.Wr_U16(0x1234);
    EXPECT_EQ(27u, out.GetPos());
    EXPECT_EQ(c.expected, buffer);

    Quor::CBitStreamI in(buffer.data(), 32);
    EXPECT_EQ(0xF0, in.Rd_U8());
    EXPECT_EQ(5u, in.Rd_U(3));
    EXPECT_EQ(0x1234, in.Rd_U16());
    EXPECT_EQ(27u, in.GetPos());
  }
}

// Random fields at random positions over random bytes: every write changes
// exactly its own bits, every read returns what the model holds.
TEST(BitStream, AgreesWithTheBitModelAtAnyPositionAndWidth) {
  // The fixed seed makes every run draw the same fields, so a failure can be repeated.
  std::mt19937 random(20261218);
  const uint32_t kBytes = 24;
  SBitModel model{Bytes(kBytes)};
  for (auto& b : model.bytes) {
    b = static_cast<unsigned char>(random());
  }
  Bytes buffer = model.bytes;
  Quor::CBitStreamO out(buffer.data(), kBytes * 8);
  Quor::CBitStreamI in(buffer.data(), kBytes * 8);
  for (int round = 0; round < 4000; ++round) {
    const uint32_t n = random() % 33;
    // The + 1 lets a field end exactly at the last bit; an empty field may even stand at position
    // 192, just past it.
    const uint32_t pos = random() % (kBytes * 8 - n + 1);
    const uint32_t value = static_cast<uint32_t>(random());
    if (round % 2) {
      out.WrAtPos_U(pos, value, n);
    } else {
      out.SetPos(pos);
      out.Wr_U(value, n);
      ASSERT_EQ(pos + n, out.GetPos());
    }
    // The stream was given the unmasked value, so bits above the lowest n must not leak into the
    // buffer.
    model.Put(pos, LowBits(value, n), n);
    ASSERT_EQ(model.bytes, buffer) << "write of " << n << " bits at " << pos;

    const uint32_t readN = random() % 33;
    const uint32_t readPos = random() % (kBytes * 8 - readN + 1);
    const uint32_t expected = model.Get(readPos, readN);
    ASSERT_EQ(expected, in.RdAtPos_U(readPos, readN));
    in.SetPos(readPos);
    ASSERT_EQ(expected, in.Rd_U(readN));
    ASSERT_EQ(readPos + readN, in.GetPos());
  }
}

TEST(BitStream, SmallFieldsAgreeWithTheBitModel) {
  std::mt19937 random(7);
  SBitModel model{Bytes(4)};
  Bytes buffer(4);
  Quor::CBitStreamO out(buffer.data(), 32);
  Quor::CBitStreamI in(buffer.data(), 32);
  // Goes through every width at every position where it fits in 32 bits, 228 fields in all. The
  // value is masked to n bits first because the reads are compared with it directly.
  for (uint32_t n = 1; n <= 8; ++n) {
    for (uint32_t pos = 0; pos + n <= 32; ++pos) {
      const uint32_t value = random() & Quor::g_maskLow[n];
      out.WriteAtPos(pos, value, n);
      model.Put(pos, value, n);
      ASSERT_EQ(model.bytes, buffer);
      ASSERT_EQ(value, in.ReadAtPos(pos, n));
      in.SetPos(pos);
      ASSERT_EQ(value, in.Read(n));
    }
  }
}

TEST(BitStream, ClrAndWrite8KeepsTheBitsAroundTheField) {
  unsigned char bytes[2] = {0xFF, 0xFF};
  // Bits 3 and 4 are 0x10 and 0x08, so FF becomes E7.
  Quor::ClrAndWrite8(bytes, 3, 0x00, 2);  // inside one byte
  EXPECT_EQ(0xE7, bytes[0]);
  EXPECT_EQ(0xFF, bytes[1]);
  // The first 01 replaces the two lowest bits of E7, giving E5; the second replaces the two
  // highest of FF, giving 7F.
  Quor::ClrAndWrite8(bytes, 6, 0x05, 4);  // 0101 across the boundary
  EXPECT_EQ(0xE5, bytes[0]);
  EXPECT_EQ(0x7F, bytes[1]);
}

// The buffers are exactly as long as the field, so the sanitizer sees any
// touch of a byte after it.
TEST(BitStream, FieldEndingAtTheBufferEndTouchesOnlyItsOwnBytes) {
  const Bytes frame = {0x12, 0x34, 0x56};
  Bytes exact(frame);
  Quor::CBitStreamI in(exact.data(), 24);
  in.SetPos(16);
  EXPECT_EQ(0x56, in.Rd_U8());
  EXPECT_EQ(0x6u, in.RdAtPos_U(21, 3));
  EXPECT_EQ(0x3456u, in.RdAtPos_U(8, 16));

  Quor::CBitStreamO out(exact.data(), 24);
  out.SetPos(16);
  out.Wr_U8(0xA5);
  // Overwrites only the low half of the A5 just written, hence A3.
  out.WrAtPos_U(20, 0x3, 4);
  EXPECT_EQ((Bytes{0x12, 0x34, 0xA3}), exact);
}

TEST(BitStream, SixteenBitsAtPositionElevenSpanThreeBytes) {
  Bytes buffer(4, 0x00);
  Quor::CBitStreamO out(buffer.data(), 32);
  out.SetPos(11);
  out.Wr_U16(0xBEEF);
  EXPECT_EQ(27u, out.GetPos());
  // Position 11 leaves five bits in byte 1: 10111 is 0x17, then 11011101 is 0xDD, and the last 111
  // opens byte 3 as 0xE0.
  EXPECT_EQ((Bytes{0x00, 0x17, 0xDD, 0xE0}), buffer);
  Quor::CBitStreamI in(buffer.data(), 32);
  in.SetPos(11);
  EXPECT_EQ(0xBEEF, in.Rd_U16());
  EXPECT_EQ(0xBEEFu, in.RdAtPos_U(11, 16));
}

TEST(BitStream, ZeroWidthFieldsDoNothing) {
  Bytes buffer(2, 0x5A);
  Quor::CBitStreamI in(buffer.data(), 16);
  in.SetPos(5);
  EXPECT_EQ(0u, in.Rd_U(0));
  EXPECT_EQ(0, in.Rd_S(0));
  EXPECT_EQ(5u, in.GetPos());
  Quor::CBitStreamO out(buffer.data(), 16);
  out.SetPos(5);
  out.Wr_U(0xFFFFFFFF, 0);
  EXPECT_EQ(5u, out.GetPos());
  EXPECT_EQ((Bytes{0x5A, 0x5A}), buffer);
}

TEST(BitStream, PeeksReturnTheReadValueAndStay) {
  const Bytes buffer = {0x81, 0xFE, 0x7F, 0x80, 0x01, 0x23, 0x45};
  Quor::CBitStreamI in(buffer.data(), buffer.size() * 8);
  // Covers starts on and off byte boundaries. The furthest read, 32 bits from 13, ends at 45 of
  // the 56 bits. Each pair sets the position again because the read before it moved on.
  for (uint32_t start : {0u, 3u, 8u, 13u}) {
    in.SetPos(start);
    const auto bit = in.Pk_Bit();
    EXPECT_EQ(bit, in.Rd_Bit());
    in.SetPos(start);
    const auto u8 = in.Pk_U8();
    EXPECT_EQ(start, in.GetPos());
    EXPECT_EQ(u8, in.Rd_U8());
    in.SetPos(start);
    const auto s8 = in.Pk_S8();
    EXPECT_EQ(s8, in.Rd_S8());
    in.SetPos(start);
    const auto u16 = in.Pk_U16();
    EXPECT_EQ(start, in.GetPos());
    EXPECT_EQ(u16, in.Rd_U16());
    in.SetPos(start);
    const auto s16 = in.Pk_S16();
    EXPECT_EQ(s16, in.Rd_S16());
    in.SetPos(start);
    const auto u32 = in.Pk_U32();
    EXPECT_EQ(start, in.GetPos());
    EXPECT_EQ(u32, in.Rd_U32());
    EXPECT_EQ(start + 32, in.GetPos());
    in.SetPos(start);
    const auto s32 = in.Pk_S32();
    EXPECT_EQ(s32, in.Rd_S32());
  }
}

TEST(BitStream, SetPosReturnsThePreviousPosition) {
  Bytes buffer(8);
  Quor::CBitStreamI in(buffer.data(), 64);
  in.Rd_U(13);
  EXPECT_EQ(13u, in.SetPos(40));
  EXPECT_EQ(40u, in.SetPos(2));
  Quor::CBitStreamO out(buffer.data(), 64);
  out.Wr_U(0, 9);
  EXPECT_EQ(9u, out.SetPos(0));
  EXPECT_EQ(0u, out.GetPos());
}

TEST(BitStream, SignedReadsExtendTheTopBitOfTheField) {
  const Bytes buffer = {0xA0, 0x80, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0x70};
  Quor::CBitStreamI in(buffer.data(), buffer.size() * 8);
  // The field's top bit counts negative: 1010 is 10 - 16 = -6, while the unsigned read of the same
  // bits gives 10.
  EXPECT_EQ(-6, in.RdAtPos_S(0, 4));  // 1010
  EXPECT_EQ(10u, in.RdAtPos_U(0, 4));
  EXPECT_EQ(-6, in.Rd_S(4));
  EXPECT_EQ(2, in.RdAtPos_S(1, 3));  // 010: positive stays positive
  in.SetPos(8);
  EXPECT_EQ(-128, in.Rd_S8());
  EXPECT_EQ(-2, in.Rd_S16());
  EXPECT_EQ(static_cast<int32_t>(0x80000001u), in.Rd_S32());
  in.SetPos(32);
  EXPECT_EQ(static_cast<int32_t>(0x80000001u), in.Rd_S(32));
  EXPECT_EQ(-1, in.RdAtPos_S(65, 3));  // 111 from 0x70
}

TEST(BitStream, SignedWritesStoreTheSameBits) {
  Bytes buffer(8, 0x00);
  Quor::CBitStreamO out(buffer.data(), 64);
  out.Wr_S(-6, 4);
  out.Wr_S8(-128);
  out.Wr_S16(-2);
  out.WrAtPos_S(60, -1, 4);
  // In a row 1010, 10000000 and 1111111111111110 fill 28 bits and give A8 0F FF E0. The write at
  // position 60 sets the last four bits apart from them.
  EXPECT_EQ((Bytes{0xA8, 0x0F, 0xFF, 0xE0, 0x00, 0x00, 0x00, 0x0F}), buffer);
  Quor::CBitStreamI in(buffer.data(), 64);
  EXPECT_EQ(-6, in.Rd_S(4));
  EXPECT_EQ(-128, in.Rd_S8());
  EXPECT_EQ(-2, in.Rd_S16());
}

TEST(BitStream, ArraysGiveTheSizeInBits) {
  unsigned char storage[5] = {};
  Quor::CArray<unsigned char> array{storage, 5};
  EXPECT_EQ(40u, Quor::CBitStreamI(array).GetSize());
  EXPECT_EQ(40u, Quor::CBitStreamO(array).GetSize());
  EXPECT_EQ(storage, Quor::CBitStreamO(array).GetBuffer());
}

TEST(BitStream, ReaderAndWriterOverOneBufferMoveIndependently) {
  Bytes buffer(4, 0x00);
  Quor::CBitStreamIO io(buffer.data(), 32);
  io.Wr_U16(0xCAFE);
  // Both bases have a GetPos, so the call must name the one it means.
  EXPECT_EQ(16u, io.CBitStreamO::GetPos());
  EXPECT_EQ(0u, io.CBitStreamI::GetPos());
  EXPECT_EQ(0xCA, io.Rd_U8());
  io.Wr_U8(0x42);
  EXPECT_EQ(0xFE, io.Rd_U8());
  EXPECT_EQ(0x42, io.Rd_U8());
  EXPECT_EQ(24u, io.CBitStreamI::GetPos());
  EXPECT_EQ(24u, io.CBitStreamO::GetPos());
}

}  // namespace
