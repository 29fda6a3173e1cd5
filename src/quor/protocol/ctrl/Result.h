#pragma once

#include <cstdint>

namespace Quor {
namespace Protocol {
namespace Ctrl {

// The result a version reply carries. The drum answers kResult_NoVersion when
// it knows no version; the handshake then records none.
enum EResult : uint32_t {
  kResult_OK = 0,
  kResult_NoVersion = 3,
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
