#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Emulator {

// One stored program: the value the drum keeps beside it (sent as header
// byte 4 of a data message) and its data.
struct SProgram {
  uint8_t extra = 0;
  std::vector<uint8_t> data;

  bool operator==(const SProgram& other) const {
    return extra == other.extra && data == other.data;
  }
};

// The drum's program memory: 8 banks of 50 locations, each empty or holding a
// program. Banks 0 to 7 and locations 0 to 49, as inside the manager. Not
// locked: the drum guards it.
class CMemory {
public:
  static constexpr unsigned kBanks = 8;
  static constexpr unsigned kLocations = 50;
  // The largest data block one data message can carry to the drum.
  static constexpr size_t kMaxProgramSize = 256;

  // All locations empty.
  CMemory() = default;

  // Null when the location is empty or outside the memory.
  const SProgram* Get(unsigned bank, unsigned location) const;
  // False (and nothing stored) outside the memory or above kMaxProgramSize.
  bool Set(unsigned bank, unsigned location, const SProgram& program);
  void Erase(unsigned bank, unsigned location);
  void Clear();
  unsigned CountPrograms() const;

  // The demonstration content: a program in most locations of banks 0 to 6,
  // a few locations left empty, bank 7 empty. Always the same.
  void LoadDemoContent();
  // The demonstration program of a location; false for the empty ones.
  static bool MakeDemoProgram(unsigned bank, unsigned location, SProgram* program);

  // The state file of a drum that keeps its banks across runs. Load accepts
  // only a well-formed file and leaves the memory as it was otherwise. Save
  // writes a temporary file beside the target and renames it over.
  [[nodiscard]] bool Load(const std::string& path);
  [[nodiscard]] bool Save(const std::string& path) const;

private:
  std::array<std::optional<SProgram>, kBanks * kLocations> m_slots;
};

}  // namespace Emulator
