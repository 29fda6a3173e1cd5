/*
 * Gives no frames for any message and leaves settings and context untouched.
 */
#include "emulator/Responder.h"

namespace Emulator {

CResponder::CResponder(const SSettings&) {}

CResponder::~CResponder() = default;

std::vector<std::vector<uint8_t>> CResponder::Handle(const uint8_t*, size_t, SContext&) {
  return {};
}

}  // namespace Emulator
