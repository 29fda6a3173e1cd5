#pragma once

// Bank files that are good but unusual, and hostile ones that must never
// reach the drum, as a table shared by the check's own tests, the Send Bank
// runs against the emulated drum and the inspection. Link ZLIB::ZLIB.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/ZipBytes.h"
#include "support/transfer/BankFiles.h"

namespace TamvexTest {

// What a program file carries to the drum.
struct SBankProgram {
  uint8_t extra = 0;
  std::vector<unsigned char> data;
  bool operator==(const SBankProgram& other) const {
    return extra == other.extra && data == other.data;
  }
};

// Different for every location and size; the size is a whole number of 7-byte
// groups unless given, so every bit survives the 7-bit packing either way.
inline SBankProgram BankProgram(unsigned location, size_t size = 0, unsigned seed = 0) {
  SBankProgram program;
  program.extra = static_cast<uint8_t>((location * 7 + seed + 3) & 0x7F);
  program.data.resize(size != 0 ? size : 7 * (1 + (location * 5 + seed) % 35));
  uint32_t state = 0x2468ACEu + location * 613u + seed * 7919u;
  for (auto& byte : program.data) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return program;
}

inline std::string ProgramEntryName(unsigned location) {
  char name[32];
  std::snprintf(name, sizeof name, "Program %03u.tvxp", location);
  return name;
}

inline SZipEntry ProgramFileEntry(const std::string& name, int32_t location,
                                  const SBankProgram& program, uint32_t bank = 0x40) {
  return StoredEntry(name, ProgramFileBytes(bank, location, program.extra, program.data));
}

struct SBankCase {
  explicit SBankCase(std::string caseName) : name(std::move(caseName)) {}

  std::string name;
  std::vector<SZipEntry> entries;  // in archive order
  std::string comment;
  // A good bank: what it writes into each location it names; every other
  // location stays as it is.
  std::map<unsigned, SBankProgram> writes;
  // A hostile bank: the text of the refusal. "{bank}" stands for the bank
  // file's path, "{folder}" for the work folder's.
  std::string refusal;
};

// A whole bank of programs of their own at their own locations, but
// `except`, in name order.
inline std::vector<SZipEntry> WholeBank(const std::vector<unsigned>& except = {}, size_t size = 0) {
  std::vector<SZipEntry> entries;
  for (unsigned location = 0; location < 50; ++location) {
    if (std::find(except.begin(), except.end(), location) == except.end()) {
      entries.push_back(ProgramFileEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                         BankProgram(location, size)));
    }
  }
  return entries;
}

inline std::map<unsigned, SBankProgram> WholeBankWrites(const std::vector<unsigned>& except = {},
                                                        size_t size = 0) {
  std::map<unsigned, SBankProgram> writes;
  for (unsigned location = 0; location < 50; ++location) {
    if (std::find(except.begin(), except.end(), location) == except.end()) {
      writes[location] = BankProgram(location, size);
    }
  }
  return writes;
}

inline std::vector<SBankCase> GoodBanks() {
  std::vector<SBankCase> cases;
  {
    SBankCase c("45 programs");
    const std::vector<unsigned> gaps = {0, 13, 27, 48, 49};
    c.entries = WholeBank(gaps);
    c.writes = WholeBankWrites(gaps);
    cases.push_back(c);
  }
  {
    // Names, archive order and stored bank say nothing about where a
    // program goes: its header does.
    SBankCase c("entries out of order, named for other locations, of another bank");
    const unsigned locations[] = {31, 2, 49, 0, 17, 8};
    for (size_t i = 0; i < 6; ++i) {
      c.entries.push_back(ProgramFileEntry(ProgramEntryName(40 - static_cast<unsigned>(i)),
                                           static_cast<int32_t>(locations[i]),
                                           BankProgram(locations[i], 0, 1), 0x47));
      c.writes[locations[i]] = BankProgram(locations[i], 0, 1);
    }
    cases.push_back(c);
  }
  {
    SBankCase c("50 programs of the largest size, 245 bytes");
    c.entries = WholeBank({}, 245);
    c.writes = WholeBankWrites({}, 245);
    cases.push_back(c);
  }
  {
    SBankCase c("a comment of 65535 bytes");
    c.entries = WholeBank({5, 6, 7});
    c.writes = WholeBankWrites({5, 6, 7});
    c.comment = std::string(65535, 'c');
    cases.push_back(c);
  }
  {
    SBankCase c("a program of no bytes and one of a single byte");
    c.entries = {ProgramFileEntry("Program 003.tvxp", 3, BankProgram(3, 0)),
                 ProgramFileEntry("Program 004.tvxp", 4, SBankProgram{9, {}}),
                 ProgramFileEntry("Program 005.tvxp", 5, SBankProgram{1, {0xAB}})};
    c.writes = {{3, BankProgram(3, 0)}, {4, SBankProgram{9, {}}}, {5, SBankProgram{1, {0xAB}}}};
    cases.push_back(c);
  }
  {
    // Another tool's archive: a folder entry, a deflated entry below it,
    // files that are no program files (no dot, hidden) beside them.
    SBankCase c("another tool's archive with folders, deflate and other files");
    c.entries = {
        StoredEntry("sub/", ""),
        DeflatedEntry("sub/Program 011.tvxp",
                      ProgramFileBytes(0x40, 11, BankProgram(11).extra, BankProgram(11).data)),
        ProgramFileEntry("Program 012.tvxp", 12, BankProgram(12)), StoredEntry("README", "notes"),
        StoredEntry(".hidden.tvxp", "hidden")};
    c.writes = {{11, BankProgram(11)}, {12, BankProgram(12)}};
    cases.push_back(c);
  }
  {
    SBankCase c("names with control characters");
    c.entries = {ProgramFileEntry("tab\there.tvxp", 20, BankProgram(20)),
                 ProgramFileEntry("esc\x1b[2J.tvxp", 21, BankProgram(21))};
    c.writes = {{20, BankProgram(20)}, {21, BankProgram(21)}};
    cases.push_back(c);
  }
  return cases;
}

inline std::vector<SBankCase> HostileBanks() {
  const std::string intro = "There was a problem with the bank archive:\n\n";
  std::vector<SBankCase> cases;
  {
    // Before the check, this one was sent as far as location 36.
    SBankCase c("one program of 246 bytes among 50");
    c.entries = WholeBank();
    c.entries[36] = ProgramFileEntry(ProgramEntryName(36), 36, BankProgram(36, 246));
    c.refusal = intro + "Program 036.tvxp: Program too large (246 bytes, max is 245)";
    cases.push_back(c);
  }
  {
    SBankCase c("51 program files");
    c.entries = WholeBank();
    c.entries.push_back(ProgramFileEntry("Extra.tvxp", 3, BankProgram(3)));
    c.refusal = "Bank archive contains too many files (51, max is 50)";
    cases.push_back(c);
  }
  {
    SBankCase c("51 files, one of them too large: the count comes first");
    c.entries = WholeBank();
    c.entries[2] = ProgramFileEntry(ProgramEntryName(2), 2, BankProgram(2, 300));
    c.entries.push_back(ProgramFileEntry("Extra.tvxp", 3, BankProgram(3)));
    c.refusal = "Bank archive contains too many files (51, max is 50)";
    cases.push_back(c);
  }
  {
    SBankCase c("two files for location 4, the second one last");
    c.entries = WholeBank({49});
    c.entries.push_back(ProgramFileEntry(ProgramEntryName(49), 4, BankProgram(49)));
    c.refusal = intro + "Several programs want program destination 5";
    cases.push_back(c);
  }
  for (const int32_t location : {50, -1, 32767, -32768}) {
    SBankCase c("location " + std::to_string(location));
    c.entries = WholeBank({40});
    c.entries.push_back(ProgramFileEntry(ProgramEntryName(40), location, BankProgram(40)));
    c.refusal =
        intro + "Program meta data is invalid (entry " + std::to_string(location) + " >= 50)";
    cases.push_back(c);
  }
  {
    SBankCase c("a broken checksum in the last file");
    c.entries = WholeBank();
    std::string broken = ProgramFileBytes(0x40, 49, 0, BankProgram(49).data);
    broken[30] = static_cast<char>(broken[30] ^ 0x01);
    c.entries[49] = StoredEntry(ProgramEntryName(49), broken);
    c.refusal = "Unable to open file Program 049.tvxp: Checksum error (File seems broken)";
    cases.push_back(c);
  }
  {
    SBankCase c("a file of another kind named like a program file");
    c.entries = WholeBank({});
    std::string other = ProgramFileBytes(0x40, 7, 0, BankProgram(7).data);
    other.replace(0, 4, "QBIX");
    // Its checksum fits the changed bytes: only the tag is wrong.
    other = other.substr(0, other.size() - 2);
    const uint16_t crc = Quor::CRC::Get16(reinterpret_cast<const unsigned char*>(other.data()),
                                          other.size(), 0xFFFF);
    PutLE(other, crc, 2);
    c.entries[7] = StoredEntry(ProgramEntryName(7), other);
    c.refusal = "Unable to open file Program 007.tvxp: Header error";
    cases.push_back(c);
  }
  {
    SBankCase c("a file too short to be a program file");
    c.entries = {ProgramFileEntry(ProgramEntryName(0), 0, BankProgram(0)),
                 StoredEntry(ProgramEntryName(1), "QBIN")};
    c.refusal = "Unable to open file Program 001.tvxp: Checksum error (File seems broken)";
    cases.push_back(c);
  }
  {
    // The name forges nothing in the text either.
    SBankCase c("a broken file whose name holds a tab, a newline and an escape");
    c.entries = {ProgramFileEntry(ProgramEntryName(0), 0, BankProgram(0)),
                 StoredEntry("x\tlocation 1\tOK\n\x1b[2J.tvxp", "QBIN")};
    c.refusal =
        "Unable to open file x\\tlocation 1\\tOK\\n\\x1b[2J.tvxp: Checksum error (File seems "
        "broken)";
    cases.push_back(c);
  }
  {
    SBankCase c("a size problem before a location problem: the first one counts");
    c.entries = {ProgramFileEntry("a.tvxp", 1, BankProgram(1, 250)),
                 ProgramFileEntry("b.tvxp", 1, BankProgram(2))};
    c.refusal = intro + "a.tvxp: Program too large (250 bytes, max is 245)";
    cases.push_back(c);
  }
  {
    SBankCase c("no archive at all");
    c.entries = {};
    c.refusal = "Unable to read bank file {bank}: Bank archive seems corrupt";
    cases.push_back(c);
  }
  {
    SBankCase c("only files that are no program files");
    c.entries = {StoredEntry("README", "notes"), StoredEntry(".hidden.tvxp", "x")};
    c.refusal = "Unable to read bank file {bank}: No files in archive";
    cases.push_back(c);
  }
  {
    SBankCase c("an entry that would land outside the work folder");
    c.entries = {ProgramFileEntry(ProgramEntryName(0), 0, BankProgram(0)),
                 ProgramFileEntry("../Program 001.tvxp", 1, BankProgram(1))};
    c.refusal = "Unable to read bank file {bank}: Bank archive seems corrupt";
    cases.push_back(c);
  }
  {
    SBankCase c("an entry whose path is longer than the system takes");
    std::string deep;
    while (deep.size() < 4200) {
      deep += std::string(100, 'd') + "/";
    }
    deep += "Program 001.tvxp";
    c.entries = {ProgramFileEntry(ProgramEntryName(0), 0, BankProgram(0)),
                 ProgramFileEntry(deep, 1, BankProgram(1))};
    c.refusal = "Unable to unpack " + std::string(deep.substr(0, 150)) + "..." +
                deep.substr(deep.size() - 150) + " into {folder}: Name too long";
    cases.push_back(c);
  }
  return cases;
}

// The archive's bytes: an empty entry list is no archive at all.
inline std::string BankBytes(const SBankCase& c) {
  return c.entries.empty() ? std::string("not a bank at all") : BuildZip(c.entries, c.comment);
}

// Whether text is the case's refusal for that bank file, with any work
// folder path (one line, no spaces) where "{folder}" stands.
inline bool IsRefusal(const std::string& text, const SBankCase& c, const std::string& bank) {
  std::string expected = c.refusal;
  const std::string bankMark = "{bank}";
  for (size_t at = expected.find(bankMark); at != std::string::npos; at = expected.find(bankMark)) {
    expected.replace(at, bankMark.size(), bank);
  }
  const std::string folderMark = "{folder}";
  const size_t at = expected.find(folderMark);
  if (at == std::string::npos) {
    return text == expected;
  }
  const std::string before = expected.substr(0, at);
  const std::string after = expected.substr(at + folderMark.size());
  if (text.size() < before.size() + after.size() || text.compare(0, before.size(), before) != 0 ||
      text.compare(text.size() - after.size(), after.size(), after) != 0) {
    return false;
  }
  const std::string folder = text.substr(before.size(), text.size() - before.size() - after.size());
  return !folder.empty() && folder.find_first_of(" \n") == std::string::npos;
}

}  // namespace TamvexTest
