#pragma once

#include <cstdint>

namespace Quor {

// A borrowed run of elements: the first element and the count. Streams and
// checksums read or write through it; it never owns the storage.
template <typename T>
struct CArray {
  T* m_data = nullptr;
  uint32_t m_count = 0;
};

}  // namespace Quor
