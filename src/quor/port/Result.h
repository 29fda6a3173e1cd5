#pragma once

#include <cstdint>

namespace Quor {
namespace Port {

// The outcome of a port operation. Codes 1 to 7 are the framework's own; the
// port's native texts cover 0 and every other code.
struct SResult {
  enum ECode : int32_t {
    kOK = 0,
    kPortFailure = 1,
    kCRCError = 2,
    kBufferSizeError = 3,
    kUnknownProtocol = 4,
    kUnregisteredProtocol = 5,
    kSendFailed = 6,
    kUnknownMessage = 7,
  };

  int32_t m_code = kOK;
};

}  // namespace Port
}  // namespace Quor
