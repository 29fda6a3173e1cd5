#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "quor/Array.h"

namespace Quor {
namespace CRC {

namespace Detail {
// Entry i is the CRC of the single byte i started from 0, computed bit by bit.
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = 0;
    uint16_t data = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = ((crc ^ data) & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                    : static_cast<uint16_t>(crc << 1);
      data = static_cast<uint16_t>(data << 1);
    }
    table[i] = crc;
  }
  return table;
}
}  // namespace Detail

// Built by the compiler, so it is complete before any static initialiser can
// build a message, and immutable: any thread may compute a CRC.
inline constexpr std::array<uint16_t, 256> g_table = Detail::MakeTable();

namespace Detail {
// Row k, entry i: the CRC of byte i followed by k zero bytes, started from 0.
// Eight rows let eight bytes go in one step, each still one lookup, without
// waiting for the previous byte's result.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeSlices() {
  std::array<std::array<uint16_t, 256>, 8> slices{};
  for (unsigned i = 0; i < 256; ++i) {
    slices[0][i] = g_table[i];
  }
  for (unsigned k = 1; k < 8; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const uint16_t previous = slices[k - 1][i];
      slices[k][i] = static_cast<uint16_t>((previous << 8) ^ g_table[previous >> 8]);
    }
  }
  return slices;
}
inline constexpr std::array<std::array<uint16_t, 256>, 8> g_slices = MakeSlices();
}  // namespace Detail

// CRC-16 with polynomial 0x1021, most significant bit first, no reflection and
// no final exclusive-or. Started with 0xFFFF this is CRC-16/CCITT-FALSE, which
// guards every message frame and every program file.
[[nodiscard]] uint16_t Get16(const unsigned char* data, size_t length, uint16_t initial);
[[nodiscard]] uint16_t Get16(const CArray<const unsigned char>& data, uint16_t initial);
[[nodiscard]] uint16_t Get16(const CArray<unsigned char>& data, uint16_t initial);

}  // namespace CRC
}  // namespace Quor
