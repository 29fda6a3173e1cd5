#pragma once

// Program files and bank files built and read byte by byte, beside the code
// under test: what the manager writes must read back with the container's
// layout, and archives can hold what no well-behaved writer makes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "ivra/zip/Archive.h"
#include "quor/CRC.h"
#include "support/ScratchDir.h"

namespace TamvexTest {

struct SProgramFile {
  uint32_t bank = 0;
  int32_t program = 0;
  uint32_t extra = 0;
  std::string contentTag;
  std::vector<unsigned char> data;
  bool valid = false;  // tag, version and checksum as a program file has them
};

inline void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

inline uint32_t GetLE(const std::string& in, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  }
  return value;
}

// "QBIN", version 0, "tvxp", bank, location, reserved, extra, data, CRC-16.
inline std::string ProgramFileBytes(uint32_t bank, int32_t program, uint32_t extra,
                                    const std::vector<unsigned char>& data) {
  std::string file = "QBIN";
  PutLE(file, 0, 4);
  file += "tvxp";
  PutLE(file, bank, 2);
  PutLE(file, static_cast<uint32_t>(program), 2);
  PutLE(file, 0xFFFFFFFF, 4);
  PutLE(file, extra, 4);
  file.append(data.begin(), data.end());
  const uint16_t crc =
      Quor::CRC::Get16(reinterpret_cast<const unsigned char*>(file.data()), file.size(), 0xFFFF);
  PutLE(file, crc, 2);
  return file;
}

inline SProgramFile ParseProgramFile(const std::string& file) {
  SProgramFile parsed;
  if (file.size() < 26) {
    return parsed;
  }
  const uint16_t crc = Quor::CRC::Get16(reinterpret_cast<const unsigned char*>(file.data()),
                                        file.size() - 2, 0xFFFF);
  parsed.bank = GetLE(file, 12, 2);
  parsed.program = static_cast<int16_t>(GetLE(file, 14, 2));
  parsed.extra = GetLE(file, 20, 4);
  parsed.contentTag = file.substr(8, 4);
  parsed.data.assign(file.begin() + 24, file.end() - 2);
  parsed.valid = file.compare(0, 4, "QBIN") == 0 && GetLE(file, 4, 4) == 0 &&
                 GetLE(file, file.size() - 2, 2) == crc;
  return parsed;
}

class CNoProgress : public Ivra::Zip::IZip {
public:
  bool OnProgress(double) override { return false; }
};

// Every file of a bank file by its entry name; empty when it does not unpack.
inline std::map<std::string, SProgramFile> ReadBank(const std::filesystem::path& bank) {
  std::map<std::string, SProgramFile> programs;
  CScratchDir folder;
  CNoProgress progress;
  if (Ivra::Zip::CArchive(ToWx(bank), progress).UnZip(ToWx(folder.Path())) != 0) {
    return programs;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
    if (entry.is_regular_file()) {
      programs[entry.path().lexically_relative(folder.Path()).string()] =
          ParseProgramFile(ReadBytes(entry.path()));
    }
  }
  return programs;
}

}  // namespace TamvexTest
