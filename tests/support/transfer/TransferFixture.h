#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// What the drum holds in a row of locations, an empty one as nothing.
using DrumMemory = std::vector<std::optional<Emulator::SProgram>>;

// Fills the bank with MakeProgram's programs for it, but the given locations,
// which are left empty.
inline void FillBank(Emulator::CDrum& drum, unsigned bank,
                     const std::vector<unsigned>& empty = {}) {
  for (unsigned location = 0; location < 50; ++location) {
    drum.EraseProgram(bank, location);
    if (std::find(empty.begin(), empty.end(), location) == empty.end()) {
      ASSERT_TRUE(drum.SetProgram(bank, location, MakeProgram(bank, location)));
    }
  }
}

// The bank's 50 locations as the drum holds them.
inline DrumMemory BankOf(const Emulator::CDrum& drum, unsigned bank) {
  DrumMemory memory;
  for (unsigned location = 0; location < 50; ++location) {
    memory.push_back(drum.GetProgram(bank, location));
  }
  return memory;
}

// The names of the files in a folder, sorted; none where there is no folder.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (std::filesystem::is_directory(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace TamvexTest
