/*
 * Adds bytes onto a starting value through one template, with thin overloads for three widths and
 * for borrowed arrays. The type of the initial value selects the width, so it also sets the
 * modulus.
 */
#include "quor/Checksum.h"

namespace Quor {
namespace Checksum {

namespace {
// Unsigned arithmetic wraps, which is the modulo the sums are defined with.
template <typename TSum>
TSum Sum(const unsigned char* data, size_t length, TSum initial) {
  // With a length of zero the initial value comes back and data is not read.
  TSum sum = initial;
  for (size_t i = 0; i < length; ++i) {
    // Narrow types are added as int, and the cast cuts the carry off: for 8 bits, 0xF0 + 0x20 =
    // 0x110 becomes 0x10.
    sum = static_cast<TSum>(sum + data[i]);
  }
  return sum;
}
}  // namespace

uint8_t Get8(const unsigned char* data, size_t length, uint8_t initial) {
  return Sum(data, length, initial);
}
uint8_t Get8(const CArray<const unsigned char>& data, uint8_t initial) {
  return Sum(data.m_data, data.m_count, initial);
}
uint8_t Get8(const CArray<unsigned char>& data, uint8_t initial) {
  return Sum(data.m_data, data.m_count, initial);
}

uint16_t Get16(const unsigned char* data, size_t length, uint16_t initial) {
  return Sum(data, length, initial);
}
uint16_t Get16(const CArray<const unsigned char>& data, uint16_t initial) {
  return Sum(data.m_data, data.m_count, initial);
}
uint16_t Get16(const CArray<unsigned char>& data, uint16_t initial) {
  return Sum(data.m_data, data.m_count, initial);
}

uint32_t Get32(const unsigned char* data, size_t length, uint32_t initial) {
  return Sum(data, length, initial);
}
uint32_t Get32(const CArray<const unsigned char>& data, uint32_t initial) {
  return Sum(data.m_data, data.m_count, initial);
}
uint32_t Get32(const CArray<unsigned char>& data, uint32_t initial) {
  return Sum(data.m_data, data.m_count, initial);
}

}  // namespace Checksum
}  // namespace Quor
