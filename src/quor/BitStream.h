#pragma once

#include <cassert>
#include <cstdint>

#include "quor/Array.h"

namespace Quor {

// Entry k keeps the k low bits of a byte, respectively its k high bits.
inline constexpr unsigned char g_maskLow[9] = {0x00, 0x01, 0x03, 0x07, 0x0F,
                                               0x1F, 0x3F, 0x7F, 0xFF};
inline constexpr unsigned char g_maskHigh[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0,
                                                0xF8, 0xFC, 0xFE, 0xFF};

// Stores the n (1..8) low bits of value at bit offset 0..7 of *q, most
// significant bit first, spilling into q[1] when the field crosses the byte.
// Every bit outside the field keeps its value. The caller hands over no more
// than n significant bits: the value is not masked here.
inline void ClrAndWrite8(unsigned char* q, uint32_t offset, uint32_t value, uint32_t n) {
  const uint32_t end = offset + n;
  if (end <= 8) {
    q[0] = static_cast<unsigned char>((q[0] & (g_maskHigh[offset] | (0xFFu >> end))) |
                                      (value << (8 - end)));
  } else {
    const uint32_t spill = end - 8;
    q[0] = static_cast<unsigned char>((q[0] & g_maskHigh[offset]) | (value >> spill));
    q[1] =
        static_cast<unsigned char>((q[1] & g_maskLow[8 - spill]) | ((value << (8 - spill)) & 0xFF));
  }
}

namespace Detail {
// Sign-extends an n-bit value from its bit n-1.
inline int32_t SignExtend(uint32_t value, uint32_t n) {
  if (n == 0) {
    return 0;
  }
  if (n < 32 && ((value >> (n - 1)) & 1u)) {
    value |= ~0u << n;
  }
  return static_cast<int32_t>(value);
}
}  // namespace Detail

// Reads bit fields, most significant bit first, from a borrowed buffer. Bit 0
// is the top bit of byte 0. The position is mutable so that a reader handed
// on by const reference can still be read through. Nothing is checked against
// the size at run time: the frame checks are made before a message is parsed,
// and debug builds assert that no read leaves the buffer.
class CBitStreamI {
public:
  CBitStreamI(const unsigned char* buffer, uint32_t sizeInBits)
      : m_pos(0), m_buffer(buffer), m_size(sizeInBits) {}
  explicit CBitStreamI(const CArray<unsigned char>& array)
      : CBitStreamI(array.m_data, array.m_count * 8) {}
  explicit CBitStreamI(const CArray<const unsigned char>& array)
      : CBitStreamI(array.m_data, array.m_count * 8) {}

  uint32_t GetPos() const { return m_pos; }
  uint32_t SetPos(uint32_t pos) const {
    const uint32_t previous = m_pos;
    m_pos = pos;
    return previous;
  }
  uint32_t GetSize() const { return m_size; }
  const unsigned char* GetBuffer() const { return m_buffer; }

  unsigned char Read(uint32_t n) const {
    const unsigned char value = ReadAtPos(m_pos, n);
    m_pos += n;
    return value;
  }
  unsigned char ReadAtPos(uint32_t pos, uint32_t n) const {
    assert(n >= 1 && n <= 8 && pos + n <= m_size);
    const unsigned char* p = m_buffer + pos / 8;
    const int shift = static_cast<int>(pos % 8 + n) - 8;
    if (shift <= 0) {
      // The field lies in one byte; the next one is not touched.
      return static_cast<unsigned char>((p[0] >> -shift) & g_maskLow[n]);
    }
    return static_cast<unsigned char>(((p[0] << shift) | (p[1] >> (8 - shift))) & g_maskLow[n]);
  }

  uint32_t Rd_Bit() const { return Read(1); }
  uint32_t Pk_Bit() const { return ReadAtPos(m_pos, 1); }
  uint8_t Rd_U8() const { return Read(8); }
  uint8_t Pk_U8() const { return ReadAtPos(m_pos, 8); }
  int8_t Rd_S8() const { return static_cast<int8_t>(Rd_U8()); }
  int8_t Pk_S8() const { return static_cast<int8_t>(Pk_U8()); }
  uint16_t Rd_U16() const {
    const uint32_t high = Rd_U8();
    return static_cast<uint16_t>(high * 256 + Rd_U8());
  }
  uint16_t Pk_U16() const { return static_cast<uint16_t>(RdAtPos_U(m_pos, 16)); }
  int16_t Rd_S16() const { return static_cast<int16_t>(Rd_U16()); }
  int16_t Pk_S16() const { return static_cast<int16_t>(Pk_U16()); }
  uint32_t Rd_U32() const {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = (value << 8) | Rd_U8();
    }
    return value;
  }
  uint32_t Pk_U32() const { return RdAtPos_U(m_pos, 32); }
  int32_t Rd_S32() const { return static_cast<int32_t>(Rd_U32()); }
  int32_t Pk_S32() const { return static_cast<int32_t>(Pk_U32()); }

  // n = 0..32; n = 0 yields 0 and reads nothing.
  uint32_t Rd_U(uint32_t n) const {
    const uint32_t value = RdAtPos_U(m_pos, n);
    m_pos += n;
    return value;
  }
  int32_t Rd_S(uint32_t n) const { return Detail::SignExtend(Rd_U(n), n); }
  uint32_t RdAtPos_U(uint32_t pos, uint32_t n) const {
    uint32_t value = 0;
    while (n > 8) {
      value = (value << 8) | ReadAtPos(pos, 8);
      pos += 8;
      n -= 8;
    }
    if (n > 0) {
      value = (value << n) | ReadAtPos(pos, n);
    }
    return value;
  }
  int32_t RdAtPos_S(uint32_t pos, uint32_t n) const {
    return Detail::SignExtend(RdAtPos_U(pos, n), n);
  }

private:
  mutable uint32_t m_pos;
  const unsigned char* m_buffer;
  uint32_t m_size;
};

// Writes bit fields, most significant bit first, into a borrowed buffer; every
// write leaves the bits around its field as they were. Writers are given
// buffers large enough for the longest frame; debug builds assert it.
class CBitStreamO {
public:
  CBitStreamO(unsigned char* buffer, uint32_t sizeInBits)
      : m_pos(0), m_buffer(buffer), m_size(sizeInBits) {}
  explicit CBitStreamO(CArray<unsigned char>& array)
      : CBitStreamO(array.m_data, array.m_count * 8) {}

  uint32_t GetPos() const { return m_pos; }
  uint32_t SetPos(uint32_t pos) {
    const uint32_t previous = m_pos;
    m_pos = pos;
    return previous;
  }
  uint32_t GetSize() const { return m_size; }
  unsigned char* GetBuffer() const { return m_buffer; }

  // The value must not have bits above n (1..8).
  void Write(uint32_t value, uint32_t n) {
    WriteAtPos(m_pos, value, n);
    m_pos += n;
  }
  void WriteAtPos(uint32_t pos, uint32_t value, uint32_t n) {
    assert(n >= 1 && n <= 8 && pos + n <= m_size && (value >> n) == 0);
    ClrAndWrite8(m_buffer + pos / 8, pos % 8, value, n);
  }

  void Wr_Bit(uint32_t bit) { Write(bit ? 1u : 0u, 1); }
  void Wr_U8(uint8_t value) { Write(value, 8); }
  void Wr_S8(int8_t value) { Write(static_cast<uint8_t>(value), 8); }
  void Wr_U16(uint16_t value) {
    Write(static_cast<uint32_t>(value >> 8), 8);
    Write(value & 0xFFu, 8);
  }
  void Wr_S16(int16_t value) { Wr_U16(static_cast<uint16_t>(value)); }
  void Wr_U32(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      Write((value >> shift) & 0xFFu, 8);
    }
  }
  void Wr_S32(int32_t value) { Wr_U32(static_cast<uint32_t>(value)); }

  // The n (0..32) low bits of the value.
  void Wr_U(uint32_t value, uint32_t n) {
    WrAtPos_U(m_pos, value, n);
    m_pos += n;
  }
  void Wr_S(int32_t value, uint32_t n) { Wr_U(static_cast<uint32_t>(value), n); }
  // Fills in a field, such as a count, after the fields that follow it.
  void WrAtPos_U(uint32_t pos, uint32_t value, uint32_t n) {
    while (n > 8) {
      n -= 8;
      WriteAtPos(pos, (value >> n) & 0xFFu, 8);
      pos += 8;
    }
    if (n > 0) {
      WriteAtPos(pos, value & g_maskLow[n], n);
    }
  }
  void WrAtPos_S(uint32_t pos, int32_t value, uint32_t n) {
    WrAtPos_U(pos, static_cast<uint32_t>(value), n);
  }

private:
  uint32_t m_pos;
  unsigned char* m_buffer;
  uint32_t m_size;
};

// A reader and a writer over one buffer, with independent positions.
class CBitStreamIO : public CBitStreamI, public CBitStreamO {
public:
  CBitStreamIO(unsigned char* buffer, uint32_t sizeInBits)
      : CBitStreamI(buffer, sizeInBits), CBitStreamO(buffer, sizeInBits) {}
};

}  // namespace Quor
