/*
 * Takes CBank through loading, saving, change tracking and notifying observers, and follows a
 * program from a received dump into a file and a bank. What CBank writes is judged by readers
 * other than its own: the test support's parser looks at the raw bytes and CBankCheck at the whole
 * file, before CBank loads it again. Failed loads and saves must leave the bank as it was. The
 * fixture gives each test a scratch folder for bank files and a private temporary folder, and
 * looks for leftover work folders when the test ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/Bank.h"
#include "library/IBankObserver.h"
#include "protocol/IProgDump.h"
#include "support/FileSizeLimit.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/library/Programs.h"
#include "support/transfer/BankCases.h"
#include "transfer/BankCheck.h"

namespace {

namespace fs = std::filesystem;
using Library::CBank;
using Library::ProgramPtr;
using TamvexTest::ModelProgram;
using TamvexTest::SBankCase;
using TamvexTest::ToWx;

class Bank : public ::testing::Test {
protected:
  // Runs after the test body, when its banks are gone but the fixture's members still exist, so
  // the check covers failing paths as well.
  ~Bank() override {
    // Loading and saving leave no work folder behind, whatever happened.
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }

  fs::path Path(const std::string& name) const { return m_scratch.Path() / name; }
  // The default name is reused, so in a loop each case's bank takes the place of the one before.
  fs::path Write(const SBankCase& c, const std::string& name = "Bank.tvx_bank") {
    TamvexTest::WriteBytes(Path(name), TamvexTest::BankBytes(c));
    return Path(name);
  }
  // The bank file as Send Bank's check sees it.
  bool PassesTheCheck(const fs::path& bank, unsigned programs) {
    TamvexTest::CScratchDir work;
    CBankCheck check;
    const bool ok = check.Check(ToWx(bank), ToWx(work.Path()));
    EXPECT_TRUE(ok) << check.GetErrorString();
    EXPECT_EQ(programs, check.GetProgramCount());
    return ok;
  }

  TamvexTest::CPrivateTempDir m_temp;
  TamvexTest::CScratchDir m_scratch;
};

TEST_F(Bank, LoadsEveryBankSendBankWouldSendWhole) {
  for (const SBankCase& c : TamvexTest::GoodBanks()) {
    SCOPED_TRACE(c.name);
    CBank bank;
    ASSERT_TRUE(bank.Load(ToWx(Write(c)))) << bank.GetErrorString();
    EXPECT_EQ("Success", bank.GetErrorString());
    EXPECT_EQ(c.writes.size(), bank.GetProgramCount());
    // Walks through the empty locations too, so a program that landed in the wrong place is
    // noticed even when the count is right.
    for (unsigned location = 0; location < CBank::kLocations; ++location) {
      const ProgramPtr& program = bank.Get(location);
      const auto wanted = c.writes.find(location);
      if (wanted == c.writes.end()) {
        EXPECT_FALSE(program) << location;
        continue;
      }
      ASSERT_TRUE(program) << location;
      EXPECT_EQ(wanted->second.data, program->GetData()) << location;
      EXPECT_EQ(wanted->second.extra, program->GetExtra()) << location;
      EXPECT_EQ(location, static_cast<unsigned>(program->GetHeader().program));
    }
    // A freshly loaded bank equals its file, so it does not count as modified.
    EXPECT_FALSE(bank.IsModified());
    EXPECT_EQ(ToWx(Path("Bank.tvx_bank")), bank.GetFile());
  }
}

// The bank of the programs' headers: the one at the lowest location names it.
TEST_F(Bank, TakesTheBankCodeOfItsFirstProgram) {
  SBankCase c("bank 8, location 3 first");
  // Location 9 comes first in the archive but location 3 is the lowest, so the code must be 0x47
  // and not 0x46.
  c.entries = {TamvexTest::ProgramFileEntry("b.tvxp", 9, TamvexTest::BankProgram(9), 0x46),
               TamvexTest::ProgramFileEntry("a.tvxp", 3, TamvexTest::BankProgram(3), 0x47)};
  CBank bank;
  ASSERT_TRUE(bank.Load(ToWx(Write(c)))) << bank.GetErrorString();
  EXPECT_EQ(0x47u, bank.GetBankCode());
}

TEST_F(Bank, RefusesEveryBankSendBankWouldRefuseAndKeepsWhatItHeld) {
  for (const SBankCase& c : TamvexTest::HostileBanks()) {
    SCOPED_TRACE(c.name);
    // The code and the program at location 4 are there to be lost: a load that changed the bank
    // before it had accepted the whole file would disturb them.
    CBank bank(0x43);
    const ProgramPtr kept = ModelProgram(4);
    bank.Set(4, kept);
    const fs::path file = Write(c);
    EXPECT_FALSE(bank.Load(ToWx(file)));
    EXPECT_TRUE(TamvexTest::IsRefusal(bank.GetErrorString().ToStdString(), c, file.string()))
        << bank.GetErrorString();
    // Compares the pointers, so the bank must still hold the same object and not merely an equal
    // one.
    EXPECT_EQ(kept, bank.Get(4));
    EXPECT_EQ(1u, bank.GetProgramCount());
    EXPECT_EQ(0x43u, bank.GetBankCode());
    EXPECT_TRUE(bank.GetFile().empty());
  }
  CBank bank;
  EXPECT_FALSE(bank.Load(ToWx(Path("missing.tvx_bank"))));
  EXPECT_EQ(
      "Unable to read bank file " + Path("missing.tvx_bank").string() + ": No such file or folder",
      bank.GetErrorString());
}

// Every saved bank is read back by the bank reader, file by file and byte
// by byte, and passes Send Bank's check: it sends whole.
TEST_F(Bank, SavesInGetBanksFormatAndReadsBackByteForByte) {
  struct SCase {
    const char* name;
    uint32_t bankCode;
    // Location -> program.
    std::map<unsigned, ProgramPtr> programs;
  };
  std::map<unsigned, ProgramPtr> whole;
  for (unsigned location = 0; location < CBank::kLocations; ++location) {
    whole[location] = ModelProgram(location, 245, 3);
  }
  // A header that disagrees with wherever the program is saved. Bank and program must be replaced
  // on saving, while reserved must survive; its four different bytes would show a wrong byte
  // order.
  File::CFile odd;
  odd.bank = 0x45;
  odd.program = 17;
  odd.reserved = 0x01020304;
  const SCase cases[] = {
      {"one program at the last location", 0x40, {{49, ModelProgram(49)}}},
      {"50 programs of the largest size", 0x42, whole},
      // Copied from other banks: each takes the code of the bank it is saved
      // into and the location it is at; the reserved value stays.
      {"programs of other banks at other locations",
       0x47,
       {{0, ModelProgram(12, 0, 1, 0x41)},
        {1, std::make_shared<const Library::CProgram>(std::vector<unsigned char>{5, 6}, 9, odd)},
        {30, ModelProgram(30, 0, 2, 0x44)}}},
      {"an empty payload and a single byte",
       0x40,
       {{3, std::make_shared<const Library::CProgram>(std::vector<unsigned char>{}, 4, odd)},
        {4, std::make_shared<const Library::CProgram>(std::vector<unsigned char>{0xAB}, 0, odd)}}},
      {"the same program twice", 0x40, {{7, ModelProgram(7)}, {8, ModelProgram(7)}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CBank bank(c.bankCode);
    for (const auto& [location, program] : c.programs) {
      bank.Set(location, program);
    }
    const fs::path file = Path("Saved.tvx_bank");
    // Save() is called without leave to replace a file, so the previous case's bank has to go
    // first.
    fs::remove(file);
    ASSERT_TRUE(bank.Save(ToWx(file), false)) << bank.GetErrorString();
    EXPECT_EQ("Success", bank.GetErrorString());
    EXPECT_FALSE(bank.IsModified());
    EXPECT_EQ(ToWx(file), bank.GetFile());

    const std::map<std::string, std::string> files = TamvexTest::ReadBankBytes(file);
    // With equal counts and each expected name found below, the archive can hold no further file.
    ASSERT_EQ(c.programs.size(), files.size());
    for (const auto& [location, program] : c.programs) {
      const std::string name = TamvexTest::ProgramEntryName(location);
      ASSERT_EQ(1u, files.count(name)) << name;
      const std::string& bytes = files.at(name);
      const TamvexTest::SProgramFile read = TamvexTest::ParseProgramFile(bytes);
      EXPECT_TRUE(read.valid) << name;
      EXPECT_EQ("tvxp", read.contentTag);
      EXPECT_EQ(c.bankCode, read.bank) << name;
      EXPECT_EQ(static_cast<int32_t>(location), read.program) << name;
      EXPECT_EQ(program->GetExtra(), read.extra) << name;
      EXPECT_EQ(program->GetData(), read.data) << name;
      // The reserved value is read straight from the file as four little-endian bytes at offset
      // 16: 0x01020304 is stored as 04 03 02 01.
      EXPECT_EQ(program->GetHeader().reserved, TamvexTest::GetLE(bytes, 16, 4)) << name;
      // A program file is its payload and 26 bytes more, so the empty payload gives 26 bytes and
      // the two bytes {5, 6} give 28.
      EXPECT_EQ(program->GetData().size() + 26, bytes.size());
    }
    EXPECT_TRUE(PassesTheCheck(file, static_cast<unsigned>(c.programs.size())));

    CBank again;
    ASSERT_TRUE(again.Load(ToWx(file))) << again.GetErrorString();
    EXPECT_EQ(c.bankCode, again.GetBankCode());
    for (unsigned location = 0; location < CBank::kLocations; ++location) {
      const auto wanted = c.programs.find(location);
      // Both must hold a program or both none. This has to stop the test, as the next lines use
      // the pointer.
      ASSERT_EQ(wanted != c.programs.end(), again.Get(location) != nullptr) << location;
      if (wanted != c.programs.end()) {
        // Programs moved from other banks and locations still count as the same, so neither
        // IsSameAs() nor the hash may depend on the bank code or location in the header.
        EXPECT_TRUE(again.Get(location)->IsSameAs(*wanted->second)) << location;
        EXPECT_EQ(wanted->second->GetHash(), again.Get(location)->GetHash());
      }
    }
  }
}

TEST_F(Bank, SavingReplacesAFileOnlyWhenAsked) {
  CBank bank;
  bank.Set(0, ModelProgram(0));
  const fs::path file = Path("Live.tvx_bank");
  TamvexTest::WriteBytes(file, "the old bank");
  EXPECT_FALSE(bank.Save(ToWx(file), false));
  EXPECT_EQ("Unable to create archive " + file.string() + ": Already exists",
            bank.GetErrorString());
  EXPECT_EQ("the old bank", TamvexTest::ReadBytes(file));
  // A refused save changes nothing in the bank either: it stays modified and takes no file name.
  EXPECT_TRUE(bank.IsModified());
  EXPECT_TRUE(bank.GetFile().empty());

  ASSERT_TRUE(bank.Save(ToWx(file), true)) << bank.GetErrorString();
  EXPECT_EQ(1u, TamvexTest::ReadBankBytes(file).size());
}

TEST_F(Bank, WhatKeepsABankFromBeingSaved) {
  CBank empty;
  // Leave to replace is given, so emptiness alone is the reason for the refusal.
  EXPECT_FALSE(empty.Save(ToWx(Path("Empty.tvx_bank")), true));
  EXPECT_EQ("Bank is empty", empty.GetErrorString());
  EXPECT_FALSE(fs::exists(Path("Empty.tvx_bank")));

  CBank bank;
  bank.Set(5, ModelProgram(5, 245));
  // Save() does not create missing folders; the message names the folder and not the bank file.
  const fs::path nowhere = Path("no such folder") / "b.tvx_bank";
  EXPECT_FALSE(bank.Save(ToWx(nowhere), true));
  EXPECT_EQ(
      "Unable to write to folder " + nowhere.parent_path().string() + ": No such file or folder",
      bank.GetErrorString());

  // A program file that cannot be written whole (as on a full disk) never
  // reaches a bank file.
  const fs::path file = Path("Full.tvx_bank");
  {
    // The limit ends with this block, before the results are checked. The program file is the
    // first to hit it, hence an error about writing a file and no bank file at all.
    std::optional<TamvexTest::CFileSizeLimit> limit(std::in_place, 100);
    EXPECT_FALSE(bank.Save(ToWx(file), true));
  }
  EXPECT_EQ("File write error", bank.GetErrorString());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(bank.IsModified());
}

TEST_F(Bank, ModifiedWhileItDiffersFromItsFile) {
  CBank bank;
  EXPECT_FALSE(bank.IsModified());
  bank.Set(2, ModelProgram(2));
  EXPECT_TRUE(bank.IsModified());
  // Emptying the location brings the bank back to its starting state. The answer comes from
  // comparing contents, not from a flag that the first change sets for good.
  bank.Set(2, nullptr);
  EXPECT_FALSE(bank.IsModified());

  bank.Set(2, ModelProgram(2));
  bank.Set(9, ModelProgram(9));
  ASSERT_TRUE(bank.Save(ToWx(Path("b.tvx_bank")), false)) << bank.GetErrorString();
  EXPECT_FALSE(bank.IsModified());
  // The same program made afresh is no change.
  bank.Set(9, ModelProgram(9));
  EXPECT_FALSE(bank.IsModified());
  // This program differs from the saved one at location 9; putting an equal one back below undoes
  // the change.
  bank.Set(9, ModelProgram(9, 0, 1));
  EXPECT_TRUE(bank.IsModified());
  bank.Set(9, ModelProgram(9));
  bank.SetBankCode(0x41);
  EXPECT_TRUE(bank.IsModified());
  // The bank was saved with its default code, 0x40, so returning to that makes it equal to its
  // file again.
  bank.SetBankCode(0x40);
  EXPECT_FALSE(bank.IsModified());
  // Locations outside the bank hold nothing and take nothing.
  bank.Set(50, ModelProgram(1));
  EXPECT_FALSE(bank.Get(50));
  EXPECT_FALSE(bank.IsModified());
}

// Notes the location of each notification in order. m_expected has to be set before the bank
// changes, or the comparison with the sender fails.
class CRecordingObserver : public Library::IBankObserver {
public:
  void Bank_OnChanged(const CBank& bank, unsigned location) override {
    EXPECT_EQ(m_expected, &bank);
    changes.push_back(location);
  }
  const CBank* m_expected = nullptr;
  std::vector<unsigned> changes;
};

TEST_F(Bank, TellsItsObserversOfEveryChange) {
  CBank bank;
  CRecordingObserver observer;
  observer.m_expected = &bank;
  bank.AddObserver(observer);
  bank.AddObserver(observer);  // once is enough
  bank.Set(3, ModelProgram(3));
  bank.Set(3, nullptr);
  SBankCase c("one program");
  c.entries = {TamvexTest::ProgramFileEntry("a.tvxp", 1, TamvexTest::BankProgram(1))};
  ASSERT_TRUE(bank.Load(ToWx(Write(c))));
  EXPECT_FALSE(bank.Load(ToWx(Path("missing.tvx_bank"))));
  // Setting and clearing location 3 give one entry each, in spite of the double registration. The
  // successful load reports once for the whole bank, and the failed one not at all.
  EXPECT_EQ((std::vector<unsigned>{3, 3, CBank::kAllLocations}), observer.changes);
  bank.RemoveObserver(observer);
  // Still 3 entries afterwards, so a removed observer hears nothing, and one removal is enough
  // after adding it twice.
  bank.Set(4, ModelProgram(4));
  EXPECT_EQ(3u, observer.changes.size());
}

// A program as the drum sends it during Get Program: copied at once, since
// the client's buffer is gone after its call.
TEST_F(Bank, HoldsAProgramFromTheDrum) {
  std::vector<unsigned char> buffer = {1, 2, 3, 4, 5, 6, 7};
  Protocol::ProgDump::IProgDump::SData dump;
  dump.bank = 0x43;
  dump.program = 11;
  dump.extra = 0x55;
  dump.size = static_cast<uint32_t>(buffer.size());
  dump.data = buffer.data();
  const ProgramPtr program = Library::CProgram::FromDump(dump);
  // Overwrites the same memory with zeros. A program that had kept only the pointer would now show
  // zeros instead of 1 to 7.
  buffer.assign(buffer.size(), 0);
  EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7}), program->GetData());
  EXPECT_EQ(0x55u, program->GetExtra());
  EXPECT_EQ(0x43u, program->GetHeader().bank);
  EXPECT_EQ(11, program->GetHeader().program);
  // The hash is made from the extra value and the data alone; bank and location have no part in
  // it.
  EXPECT_EQ(Library::CContentHash::Of(0x55, program->GetData()), program->GetHash());

  // Sent alone, it goes as a program file for that location of the bank.
  const fs::path single = Path("Program 011.tvxp");
  // The bank code and location given here replace those of the dump in the file: 0x46 and 20
  // instead of 0x43 and 11.
  ASSERT_TRUE(program->WriteFile(ToWx(single), 0x46, 20));
  const TamvexTest::SProgramFile read = TamvexTest::ParseProgramFile(TamvexTest::ReadBytes(single));
  EXPECT_TRUE(read.valid);
  EXPECT_EQ(0x46u, read.bank);
  EXPECT_EQ(20, read.program);
  EXPECT_EQ(program->GetData(), read.data);
  ProgramPtr back;
  ASSERT_EQ(File::Success, Library::CProgram::ReadFile(ToWx(single), &back));
  // Read back, the program has another bank and location in its header and still counts as the
  // same.
  EXPECT_TRUE(back->IsSameAs(*program));

  CBank bank(0x41);
  bank.Set(20, program);
  // Find() gives the locations that hold this content. A default hash finds none, although the
  // other 49 locations are empty.
  EXPECT_EQ((std::vector<unsigned>{20}), bank.Find(program->GetHash()));
  EXPECT_TRUE(bank.Find(Library::CContentHash()).empty());
}

}  // namespace
