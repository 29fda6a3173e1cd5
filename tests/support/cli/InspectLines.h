#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "library/ContentHash.h"
#include "support/cli/CliFixture.h"

namespace TamvexTest {

// One line of tamvex-cli inspect for a program that reads, split at its tabs.
struct SInspected {
  std::string entry;
  std::string location;     // "location 5", as the commands count: 1 to 50
  std::string bank;         // "bank 0x40"
  std::string verdict;      // "OK" or the problem
  std::string fingerprint;  // "fingerprint 1a2b3c4d"
  std::string label;
};

// The lines of inspect's standard output by their location, 0 to 49 (one
// less than inspect shows); a line without all its fields is kept under -1 with its entry alone.
inline std::map<int, SInspected> ReadInspect(const std::string& out) {
  std::map<int, SInspected> lines;
  for (const std::string& line : Lines(out)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
      fields.push_back(field);
    }
    if (!line.empty() && line.back() == '\t') {
      fields.emplace_back();
    }
    if (fields.size() != 8) {
      lines[-1].entry = line;
      continue;
    }
    SInspected inspected{fields[0], fields[1], fields[2], fields[5], fields[6], fields[7]};
    lines[std::stoi(fields[1].substr(9)) - 1] = inspected;
  }
  return lines;
}

// "fingerprint ..." of the emulated drum's demonstration program at that
// bank (0 to 7) and location (0 to 49).
inline std::string DemoFingerprint(unsigned bank, unsigned location) {
  Emulator::SProgram program;
  if (!Emulator::CMemory::MakeDemoProgram(bank, location, &program)) {
    return "no program";
  }
  return "fingerprint " + Library::CContentHash::Of(program.extra, program.data).GetFingerprint();
}

}  // namespace TamvexTest
