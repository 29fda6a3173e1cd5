#include "quor/CRC.h"

namespace Quor {
namespace CRC {

uint16_t Get16(const unsigned char* data, size_t length, uint16_t initial) {
  uint16_t crc = initial;
  for (size_t i = 0; i < length; ++i) {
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
