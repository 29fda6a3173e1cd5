/*
 * Declares additive checksums in three widths, over a pointer and length or a borrowed array. A
 * result can be the next call's initial value, so data summed in pieces gives the same total as in
 * one go.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "quor/Array.h"

namespace Quor {
namespace Checksum {

// The initial value plus the sum of the bytes (taken as unsigned), modulo 2^8,
// 2^16 or 2^32.
[[nodiscard]] uint8_t Get8(const unsigned char* data, size_t length, uint8_t initial);
[[nodiscard]] uint8_t Get8(const CArray<const unsigned char>& data, uint8_t initial);
[[nodiscard]] uint8_t Get8(const CArray<unsigned char>& data, uint8_t initial);
// Bytes are added singly, not as 16-bit words: 0x01, 0x02 from 0 give 0x0003.
[[nodiscard]] uint16_t Get16(const unsigned char* data, size_t length, uint16_t initial);
[[nodiscard]] uint16_t Get16(const CArray<const unsigned char>& data, uint16_t initial);
[[nodiscard]] uint16_t Get16(const CArray<unsigned char>& data, uint16_t initial);
[[nodiscard]] uint32_t Get32(const unsigned char* data, size_t length, uint32_t initial);
[[nodiscard]] uint32_t Get32(const CArray<const unsigned char>& data, uint32_t initial);
[[nodiscard]] uint32_t Get32(const CArray<unsigned char>& data, uint32_t initial);

}  // namespace Checksum
}  // namespace Quor
