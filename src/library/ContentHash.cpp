/*
 * Hashes a program's extra value and payload into its identity, and turns that hash into hex text
 * and back. FromHex reads what ToHex writes.
 */
#include "library/ContentHash.h"

namespace Library {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

CContentHash CContentHash::Of(uint32_t extra, const unsigned char* data, size_t size) {
  // Shifts give the same byte order on every machine: 0x01020304 becomes 04 03 02 01.
  const uint8_t extraBytes[4] = {static_cast<uint8_t>(extra), static_cast<uint8_t>(extra >> 8),
                                 static_cast<uint8_t>(extra >> 16),
                                 static_cast<uint8_t>(extra >> 24)};
  CSha256 sha;
  sha.Update(extraBytes, sizeof extraBytes);
  sha.Update(data, size);
  CContentHash hash;
  hash.m_bytes = sha.Final();
  return hash;
}

bool CContentHash::FromHex(const std::string& hex, CContentHash* hash) {
  if (hex.size() != 2 * kSize) {
    return false;
  }
  // Parsed apart, so that a bad digit halfway leaves *hash untouched.
  CContentHash parsed;
  for (size_t i = 0; i < kSize; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    // "a3" gives 10 * 16 + 3 = 163.
    parsed.m_bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  *hash = parsed;
  return true;
}

std::string CContentHash::ToHex() const {
  std::string hex;
  hex.reserve(2 * kSize);
  for (uint8_t byte : m_bytes) {
    // High half first, the order in which FromHex reads the pair.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::string CContentHash::GetFingerprint() const {
  return ToHex().substr(0, kFingerprintDigits);
}

}  // namespace Library
