#pragma once

// Programs and banks of the librarian's model for tests, made from the same
// deterministic content as the bank files of the transfer tests, and read
// back from saved bank files byte by byte.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file/File.h"
#include "ivra/zip/Archive.h"
#include "library/Bank.h"
#include "library/Program.h"
#include "support/ScratchDir.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"

namespace TamvexTest {

// The program BankProgram(location, size, seed) gives, as the model holds it,
// with the header a program file of bankCode at that location has.
inline Library::ProgramPtr ModelProgram(unsigned location, size_t size = 0, unsigned seed = 0,
                                        uint32_t bankCode = 0x40) {
  const SBankProgram content = BankProgram(location, size, seed);
  File::CFile header;
  header.bank = bankCode;
  header.program = static_cast<int32_t>(location);
  header.type = File::CFile::Ext2Type(wxString("tvxp"));
  return std::make_shared<const Library::CProgram>(content.data, content.extra, header);
}

// What each location of a bank holds, by a short name per program: "" for
// empty, else the name the test gave the program.
inline std::vector<std::string> Contents(const Library::CBank& bank,
                                         const std::map<std::string, Library::ProgramPtr>& names) {
  std::vector<std::string> held(Library::CBank::kLocations);
  for (unsigned location = 0; location < Library::CBank::kLocations; ++location) {
    const Library::ProgramPtr& program = bank.Get(location);
    if (!program) {
      continue;
    }
    held[location] = "?";
    for (const auto& [name, named] : names) {
      if (named == program) {
        held[location] = name;
      }
    }
  }
  return held;
}

// Every file of a bank file by its entry name, as raw bytes.
inline std::map<std::string, std::string> ReadBankBytes(const std::filesystem::path& bank) {
  std::map<std::string, std::string> files;
  CScratchDir folder;
  CNoProgress progress;
  if (Ivra::Zip::CArchive(ToWx(bank), progress).UnZip(ToWx(folder.Path())) != 0) {
    return files;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(folder.Path()).string()] = ReadBytes(entry.path());
    }
  }
  return files;
}

}  // namespace TamvexTest
