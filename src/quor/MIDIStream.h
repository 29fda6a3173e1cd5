#pragma once

#include <cassert>
#include <cstdint>

#include "quor/Array.h"
#include "quor/BitStream.h"

namespace Quor {

// Bit k of a MIDI-safe stream lives in byte k / 7 at value 0x40 >> (k % 7):
// only the seven low bits of a byte carry data, so every byte stays a valid
// System Exclusive data byte. Positions count data bits, sizes count bytes.
//
// Fields are moved in runs of up to seven bits, one run per byte touched; the
// result is the same as moving them bit by bit.

namespace Detail {
// Where data bit position pos falls: its byte, and how many data bits of that
// byte remain from it on (1..7).
struct SMIDIBitPlace {
  uint32_t m_byte;
  uint32_t m_room;
};
inline SMIDIBitPlace PlaceMIDIBit(uint32_t pos) {
  return {pos / 7, 7 - pos % 7};
}

// The whole bytes of a bit stream from the byte that holds position pos on.
inline uint32_t MIDISizeAfter(uint32_t sizeInBits, uint32_t pos) {
  const uint32_t bytes = sizeInBits / 8;
  const uint32_t first = pos / 8;
  return bytes > first ? bytes - first : 0;
}
}  // namespace Detail

class CMIDIStreamI {
public:
  CMIDIStreamI(const unsigned char* buffer, uint32_t size)
      : m_bitPos(0), m_buffer(buffer), m_size(size) {}
  explicit CMIDIStreamI(const CArray<unsigned char>& array)
      : CMIDIStreamI(array.m_data, array.m_count) {}
  // Starts at the byte that holds the bit stream's position and ends where the
  // bit stream ends. The bit stream is not moved; its user moves it afterwards.
  explicit CMIDIStreamI(const CBitStreamI& stream)
      : CMIDIStreamI(stream.GetBuffer() + stream.GetPos() / 8,
                     Detail::MIDISizeAfter(stream.GetSize(), stream.GetPos())) {}

  uint32_t GetBitPos() const { return m_bitPos; }
  // Whole bytes consumed; a partly used byte is not counted.
  uint32_t GetPos() const { return m_bitPos / 7; }
  uint32_t SetPos(uint32_t pos) const {
    const uint32_t previous = GetPos();
    m_bitPos = 7 * pos;
    return previous;
  }
  uint32_t GetSize() const { return m_size; }
  const unsigned char* GetBuffer() const { return m_buffer; }

  uint32_t Rd_Bit() const { return Rd_U(1); }
  uint32_t Rd_U(uint32_t n) const {
    assert(n <= 32 && m_bitPos + n <= 7 * m_size);
    uint32_t value = 0;
    while (n > 0) {
      const Detail::SMIDIBitPlace place = Detail::PlaceMIDIBit(m_bitPos);
      const uint32_t take = n < place.m_room ? n : place.m_room;
      const uint32_t bits = (m_buffer[place.m_byte] >> (place.m_room - take)) & g_maskLow[take];
      value = (value << take) | bits;
      n -= take;
      m_bitPos += take;
    }
    return value;
  }
  int32_t Rd_S(uint32_t n) const { return Detail::SignExtend(Rd_U(n), n); }
  uint32_t Rd_U7() const { return Rd_U(7); }
  int32_t Rd_S7() const { return Rd_S(7); }
  uint8_t Rd_U8() const { return static_cast<uint8_t>(Rd_U(8)); }
  int8_t Rd_S8() const { return static_cast<int8_t>(Rd_U(8)); }
  uint16_t Rd_U16() const { return static_cast<uint16_t>(Rd_U(16)); }
  int16_t Rd_S16() const { return static_cast<int16_t>(Rd_U(16)); }
  uint32_t Rd_U32() const { return Rd_U(32); }
  int32_t Rd_S32() const { return static_cast<int32_t>(Rd_U(32)); }

private:
  mutable uint32_t m_bitPos;
  const unsigned char* m_buffer;
  uint32_t m_size;
};

class CMIDIStreamO {
public:
  CMIDIStreamO(unsigned char* buffer, uint32_t size)
      : m_bitPos(0), m_buffer(buffer), m_size(size) {}
  explicit CMIDIStreamO(CArray<unsigned char>& array) : CMIDIStreamO(array.m_data, array.m_count) {}
  explicit CMIDIStreamO(CBitStreamO& stream)
      : CMIDIStreamO(stream.GetBuffer() + stream.GetPos() / 8,
                     Detail::MIDISizeAfter(stream.GetSize(), stream.GetPos())) {}

  uint32_t GetBitPos() const { return m_bitPos; }
  uint32_t GetPos() const { return m_bitPos / 7; }
  uint32_t SetPos(uint32_t pos) {
    const uint32_t previous = GetPos();
    m_bitPos = 7 * pos;
    return previous;
  }
  uint32_t GetSize() const { return m_size; }
  unsigned char* GetBuffer() const { return m_buffer; }

  // Clears bit 0x80 of every byte it touches; the byte's other data bits stay.
  void Wr_Bit(uint32_t bit) { Wr_U(bit ? 1u : 0u, 1); }
  void Wr_U(uint32_t value, uint32_t n) {
    assert(n <= 32 && m_bitPos + n <= 7 * m_size);
    while (n > 0) {
      const Detail::SMIDIBitPlace place = Detail::PlaceMIDIBit(m_bitPos);
      const uint32_t take = n < place.m_room ? n : place.m_room;
      n -= take;
      const uint32_t shift = place.m_room - take;
      const uint32_t mask = static_cast<uint32_t>(g_maskLow[take]) << shift;
      const uint32_t bits = ((value >> n) & g_maskLow[take]) << shift;
      unsigned char& byte = m_buffer[place.m_byte];
      byte = static_cast<unsigned char>((byte & 0x7Fu & ~mask) | bits);
      m_bitPos += take;
    }
  }
  void Wr_S(int32_t value, uint32_t n) { Wr_U(static_cast<uint32_t>(value), n); }
  void Wr_U7(uint32_t value) { Wr_U(value, 7); }
  void Wr_S7(int32_t value) { Wr_S(value, 7); }
  void Wr_U8(uint8_t value) { Wr_U(value, 8); }
  void Wr_S8(int8_t value) { Wr_U(static_cast<uint8_t>(value), 8); }
  void Wr_U16(uint16_t value) { Wr_U(value, 16); }
  void Wr_S16(int16_t value) { Wr_U(static_cast<uint16_t>(value), 16); }
  void Wr_U32(uint32_t value) { Wr_U(value, 32); }
  void Wr_S32(int32_t value) { Wr_U(static_cast<uint32_t>(value), 32); }

private:
  uint32_t m_bitPos;
  unsigned char* m_buffer;
  uint32_t m_size;
};

// A reader and a writer over one buffer, with independent positions.
class CMIDIStreamIO : public CMIDIStreamI, public CMIDIStreamO {
public:
  CMIDIStreamIO(unsigned char* buffer, uint32_t size)
      : CMIDIStreamI(buffer, size), CMIDIStreamO(buffer, size) {}
};

}  // namespace Quor
