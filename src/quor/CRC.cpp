#include "quor/CRC.h"

namespace Quor {
namespace CRC {

uint16_t Get16(const unsigned char* data, size_t length, uint16_t initial) {
  const auto& t = Detail::g_slices;
  uint16_t crc = initial;
  size_t i = 0;
  // The same result as byte by byte: the CRC so far folds into the first two
  // bytes of each group of eight.
  for (; i + 8 <= length; i += 8) {
    const unsigned char* p = data + i;
    crc = static_cast<uint16_t>(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^
                                t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; i < length; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ g_table[(crc >> 8) ^ data[i]]);
  }
  return crc;
}

uint16_t Get16(const CArray<const unsigned char>& data, uint16_t initial) {
  return Get16(data.m_data, data.m_count, initial);
}

uint16_t Get16(const CArray<unsigned char>& data, uint16_t initial) {
  return Get16(data.m_data, data.m_count, initial);
}

}  // namespace CRC
}  // namespace Quor
