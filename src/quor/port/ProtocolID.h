#pragma once

#include <cstdint>

namespace Quor {
namespace Port {

// The protocol identifier a frame carries: 0 to 14. A port keeps one slot for
// each.
enum EProtocolID : uint32_t {
  kProtocolID_None = 0,  // what the placeholder in an empty slot reports
  kProtocolID_Ctrl = 7,
  kProtocolID_ProgDump = 8,
  kProtocolID_Last = 14,
};

inline constexpr uint32_t kProtocolCount = kProtocolID_Last + 1;

}  // namespace Port
}  // namespace Quor
