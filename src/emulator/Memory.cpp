/*
 * Keeps the drum's programs in one flat array of optional slots, filled one by one, with generated
 * content or from a state file. The slot index, bank times kLocations plus location, is also the
 * order of the records in the file, so a change to that layout changes what existing files mean.
 * Saving goes through a second file and loading through a second object, so a failure halfway
 * spoils neither.
 */
#include "emulator/Memory.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace Emulator {

namespace {

// Eight bytes with no terminator, so sizeof gives the exact length in the file.
constexpr char kMagic[8] = {'T', 'V', 'X', 'D', 'R', 'U', 'M', '1'};

bool Inside(unsigned bank, unsigned location) {
  return bank < CMemory::kBanks && location < CMemory::kLocations;
}

}  // namespace

const SProgram* CMemory::Get(unsigned bank, unsigned location) const {
  if (!Inside(bank, location)) {
    return nullptr;
  }
  const auto& slot = m_slots[bank * kLocations + location];
  // Points into the slot, so a later change to this location affects what the caller sees.
  return slot ? &*slot : nullptr;
}

bool CMemory::Set(unsigned bank, unsigned location, const SProgram& program) {
  if (!Inside(bank, location) || program.data.size() > kMaxProgramSize) {
    return false;
  }
  m_slots[bank * kLocations + location] = program;
  return true;
}

void CMemory::Erase(unsigned bank, unsigned location) {
  if (Inside(bank, location)) {
    m_slots[bank * kLocations + location].reset();
  }
}

void CMemory::Clear() {
  for (auto& slot : m_slots) {
    slot.reset();
  }
}

unsigned CMemory::CountPrograms() const {
  unsigned count = 0;
  for (const auto& slot : m_slots) {
    count += slot ? 1 : 0;
  }
  return count;
}

bool CMemory::MakeDemoProgram(unsigned bank, unsigned location, SProgram* program) {
  if (!Inside(bank, location) || bank == kBanks - 1) {
    return false;
  }
  const unsigned serial = bank * kLocations + location;
  // Leaves out serials 5, 16, 27 and so on; in bank 0 these are locations 5, 16, 27, 38 and 49.
  if (serial % 11 == 5) {
    return false;
  }
  // Sizes are whole 7-byte groups, so every bit survives the 7-bit packing.
  const size_t size = 7 * (1 + (bank * 13 + location * 7) % 35);
  program->extra = static_cast<uint8_t>((location * 3 + bank) & 0x7F);
  // The remainder is 0 to 34, so sizes run from 7 to 245 bytes, within kMaxProgramSize. Bank 1,
  // location 2 gives 13 + 14 = 27 and 7 * 28 = 196 bytes.
  program->data.resize(size);
  uint32_t state = 0x9E3779B9u ^ (serial * 0x01000193u);
  for (auto& byte : program->data) {
    // Unsigned arithmetic wraps at 32 bits, so a location gets the same bytes on every run. The
    // top byte is used because the low bits of such a generator repeat quickly.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return true;
}

void CMemory::LoadDemoContent() {
  Clear();
  for (unsigned bank = 0; bank < kBanks; ++bank) {
    for (unsigned location = 0; location < kLocations; ++location) {
      SProgram program;
      if (MakeDemoProgram(bank, location, &program)) {
        m_slots[bank * kLocations + location] = std::move(program);
      }
    }
  }
}

// File: the magic, then per location in order one presence byte (0 or 1) and,
// when present, the extra byte, the size as two bytes (high first) and the data.
bool CMemory::Save(const std::string& path) const {
  std::vector<uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
  for (const auto& slot : m_slots) {
    bytes.push_back(slot ? 1 : 0);
    if (slot) {
      bytes.push_back(slot->extra);
      bytes.push_back(static_cast<uint8_t>(slot->data.size() >> 8));
      bytes.push_back(static_cast<uint8_t>(slot->data.size() & 0xFF));
      bytes.insert(bytes.end(), slot->data.begin(), slot->data.end());
    }
  }
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Brings a write error out before the rename, while the old file is still in place.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool CMemory::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  size_t at = 0;
  auto take = [&](size_t count) {
    // The position never passes the end, so this subtraction can't wrap below zero.
    const bool ok = bytes.size() - at >= count;
    return ok;
  };
  if (!take(sizeof kMagic) || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
    return false;
  }
  at = sizeof kMagic;
  CMemory loaded;
  for (auto& slot : loaded.m_slots) {
    if (!take(1)) {
      return false;
    }
    const uint8_t present = bytes[at++];
    if (present > 1) {
      return false;
    }
    if (!present) {
      continue;
    }
    if (!take(3)) {
      return false;
    }
    SProgram program;
    program.extra = bytes[at];
    const size_t size = (static_cast<size_t>(bytes[at + 1]) << 8) | bytes[at + 2];
    at += 3;
    // Two size bytes can name up to 65535, so the program limit is checked as well as the bytes
    // left.
    if (size > kMaxProgramSize || !take(size)) {
      return false;
    }
    program.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    slot = std::move(program);
  }
  // Bytes left over after the last slot also make the file malformed.
  if (at != bytes.size()) {
    return false;
  }
  *this = std::move(loaded);
  return true;
}

}  // namespace Emulator
