#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Library {

// SHA-256 (FIPS 180-4), fed in pieces of any size. Self-contained: a
// program's identity must not hang on a crypto library being present and
// working, and this one cannot fail.
class CSha256 {
public:
  static constexpr size_t kSize = 32;
  using Digest = std::array<uint8_t, kSize>;

  CSha256();

  void Update(const void* data, size_t size);
  // The digest of everything given; the object is spent afterwards.
  [[nodiscard]] Digest Final();

  [[nodiscard]] static Digest Of(const void* data, size_t size);

private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> m_state;
  std::array<uint8_t, 64> m_block;
  size_t m_used;
  uint64_t m_length;
};

}  // namespace Library
