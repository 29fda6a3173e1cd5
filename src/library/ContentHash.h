#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/Sha256.h"

namespace Library {

// What makes two programs the same program, wherever they sit: SHA-256 over
// the extra value (4 bytes, low byte first, as in the program file's header)
// and then the payload. Both go back to the drum, so a program that differs
// in either plays differently; the bank code and the location say where a
// program is, not what it is, and are left out, as is the header's reserved
// field, which nothing reads. Labels are keyed by the whole hash; the short
// fingerprint is for the eye.
class CContentHash {
public:
  static constexpr size_t kSize = CSha256::kSize;
  // Hex digits of the fingerprint: the first 32 bits of the hash.
  static constexpr size_t kFingerprintDigits = 8;

  // All zero bits: the hash of no program.
  CContentHash() : m_bytes{} {}

  [[nodiscard]] static CContentHash Of(uint32_t extra, const unsigned char* data, size_t size);
  [[nodiscard]] static CContentHash Of(uint32_t extra, const std::vector<unsigned char>& data) {
    return Of(extra, data.data(), data.size());
  }
  // From 64 hex digits, either case; false for anything else.
  [[nodiscard]] static bool FromHex(const std::string& hex, CContentHash* hash);

  // 64 lower-case hex digits.
  [[nodiscard]] std::string ToHex() const;
  // The first kFingerprintDigits of ToHex().
  [[nodiscard]] std::string GetFingerprint() const;
  [[nodiscard]] const std::array<uint8_t, kSize>& GetBytes() const { return m_bytes; }

  bool operator==(const CContentHash& other) const { return m_bytes == other.m_bytes; }
  bool operator!=(const CContentHash& other) const { return m_bytes != other.m_bytes; }
  bool operator<(const CContentHash& other) const { return m_bytes < other.m_bytes; }

private:
  std::array<uint8_t, kSize> m_bytes;
};

}  // namespace Library
