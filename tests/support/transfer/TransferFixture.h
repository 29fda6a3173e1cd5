#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Drum.h"
#include "support/ConsoleEventLoop.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/RecordingProgress.h"

namespace TamvexTest {

// A program of a whole number of 7-byte groups (so every bit survives the
// 7-bit packing), different for every bank and location.
inline Emulator::SProgram MakeProgram(unsigned bank, unsigned location, size_t size = 0) {
  Emulator::SProgram program;
  program.extra = static_cast<uint8_t>((location * 5 + bank * 3 + 1) & 0x7F);
  program.data.resize(size != 0 ? size : 7 * (1 + (location * 3 + bank) % 35));
  uint32_t state = 0x1234567u + bank * 977u + location * 131u;
  for (auto& byte : program.data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return program;
}

}  // namespace TamvexTest
