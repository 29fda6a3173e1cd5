#pragma once

// A full bank, the largest a transfer moves: a program in each of the 50
// locations, every tenth of them as large as one data message carries (245
// bytes, a 292-byte frame). Link ZLIB::ZLIB.

#include <string>
#include <vector>

#include "support/ZipBytes.h"
#include "support/transfer/BankCases.h"

namespace TamvexTest {

inline SBankProgram FullBankProgram(unsigned location) {
  return BankProgram(location, location % 10 == 0 ? 245 : 0, 61);
}

// The bank file, its entries in the order of their locations.
inline std::string FullBankFile() {
  std::vector<SZipEntry> entries;
  for (unsigned location = 0; location < 50; ++location) {
    entries.push_back(ProgramFileEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                       FullBankProgram(location)));
  }
  return BuildZip(entries);
}

}  // namespace TamvexTest
