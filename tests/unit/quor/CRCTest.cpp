#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "quor/CRC.h"

namespace {

TEST(CRC16, PublishedCheckValueOfDigitsOneToNine) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(0x29B1, Quor::CRC::Get16(digits, sizeof digits, 0xFFFF));
  Quor::CArray<const unsigned char> array{digits, sizeof digits};
  EXPECT_EQ(0x29B1, Quor::CRC::Get16(array, 0xFFFF));
}

TEST(CRC16, FirstTableEntries) {
  EXPECT_EQ(0x0000, Quor::CRC::g_table[0]);
  EXPECT_EQ(0x1021, Quor::CRC::g_table[1]);
  EXPECT_EQ(0x2042, Quor::CRC::g_table[2]);
  EXPECT_EQ(0x3063, Quor::CRC::g_table[3]);
}

TEST(CRC16, NoBytesGiveTheInitialValue) {
  EXPECT_EQ(0xFFFF, Quor::CRC::Get16(nullptr, 0, 0xFFFF));
  EXPECT_EQ(0x1234, Quor::CRC::Get16(nullptr, 0, 0x1234));
}

TEST(CRC16, FramePrologOfTheProtocolQuery) {
  // The check byte of F0 7D 7F 7F 07 00 02 is 0x4F = 0x9EBF >> 9.
  const unsigned char prolog[] = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02};
  EXPECT_EQ(0x9EBF, Quor::CRC::Get16(prolog, sizeof prolog, 0xFFFF));
}

// The table must give what shifting the message through the polynomial bit by
// bit gives, for any bytes and any start value.
TEST(CRC16, TableAgreesWithTheBitwiseDivision) {
  std::mt19937 random(29);
  for (int round = 0; round < 50; ++round) {
    std::vector<unsigned char> bytes(random() % 300);
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(random());
    }
    const uint16_t initial = static_cast<uint16_t>(random());
    uint16_t crc = initial;
    for (unsigned char b : bytes) {
      crc = static_cast<uint16_t>(crc ^ (b << 8));
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                             : static_cast<uint16_t>(crc << 1);
      }
    }
    EXPECT_EQ(crc, Quor::CRC::Get16(bytes.data(), bytes.size(), initial));
  }
}

}  // namespace
