#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/Memory.h"
#include "emulator/Settings.h"

namespace Emulator {

// The drum's protocol side: takes one received System Exclusive message and
// gives the frames to send back, with the configured faults applied. Not
// locked; the drum calls it from its thread with its state locked.
class CResponder {
public:
  struct SContext {
    const SSettings& settings;
    CMemory& memory;
    unsigned& requests;   // counted up for every request received
    bool stored = false;  // set when the memory was changed
  };

  explicit CResponder(const SSettings& settings);
  ~CResponder();
  CResponder(const CResponder&) = delete;
  CResponder& operator=(const CResponder&) = delete;

  std::vector<std::vector<uint8_t>> Handle(const uint8_t* message, size_t length, SContext& context);
};

}  // namespace Emulator
