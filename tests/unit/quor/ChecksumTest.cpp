/*
 * Checks that byte sums start from the initial value, wrap at the result's width and come out the
 * same from pointers and arrays.
 */
#include <gtest/gtest.h>

#include "quor/Checksum.h"

namespace {

TEST(Checksum, SumsWrapAtTheirWidth) {
  const unsigned char ff02[] = {0xFF, 0x02};
  // FF + 02 is 0x101: eight bits keep 01, and starting from 0xFFFF the 16-bit sum 0x10100 keeps
  // 0100.
  EXPECT_EQ(0x01, Quor::Checksum::Get8(ff02, 2, 0));
  EXPECT_EQ(0x0101, Quor::Checksum::Get16(ff02, 2, 0));
  EXPECT_EQ(0x0100, Quor::Checksum::Get16(ff02, 2, 0xFFFF));
  EXPECT_EQ(0x00000100u, Quor::Checksum::Get32(ff02, 2, 0xFFFFFFFFu));
  EXPECT_EQ(0x0103, Quor::Checksum::Get16(ff02, 2, 2));
}

TEST(Checksum, NoBytesGiveTheInitialValue) {
  EXPECT_EQ(0x5A, Quor::Checksum::Get8(nullptr, 0, 0x5A));
  EXPECT_EQ(0x5A5A, Quor::Checksum::Get16(nullptr, 0, 0x5A5A));
  EXPECT_EQ(0x5A5A5A5Au, Quor::Checksum::Get32(nullptr, 0, 0x5A5A5A5Au));
}

TEST(Checksum, ArrayFormsAgreeWithPointerForms) {
  unsigned char bytes[] = {0x80, 0x90, 0xA0, 0xB0};
  const Quor::CArray<unsigned char> array{bytes, 4};
  const Quor::CArray<const unsigned char> constArray{bytes, 4};
  // The four bytes add up to 0x260, and the initial 7 makes 0x267, of which eight bits keep 0x67.
  EXPECT_EQ(0x67, Quor::Checksum::Get8(bytes, 4, 7));
  EXPECT_EQ(0x67, Quor::Checksum::Get8(array, 7));
  EXPECT_EQ(0x67, Quor::Checksum::Get8(constArray, 7));
  EXPECT_EQ(0x0267, Quor::Checksum::Get16(array, 7));
  EXPECT_EQ(0x0267, Quor::Checksum::Get16(constArray, 7));
  EXPECT_EQ(0x267u, Quor::Checksum::Get32(array, 7));
  EXPECT_EQ(0x267u, Quor::Checksum::Get32(constArray, 7));
}

}  // namespace
