/*
 * Each check of a bank archive runs against a file written to a scratch folder and an emptied work
 * folder for unpacking, and the outcome is read back as the error text, the list of programs and
 * the untouched locations. The bank cases are tables kept in the support code, so the first tests
 * loop over tables of whole archives. The later tests build their own conditions on disk: paths
 * that are no readable file, missing permission, and a work folder that takes no more data. Those
 * that need a special environment skip themselves where the system does not grant it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ivra/filesystem/PrintableName.h"
#include "support/FileSizeLimit.h"
#include "support/Isolation.h"
#include "support/ScratchDir.h"
#include "support/transfer/BankCases.h"
#include "transfer/BankCheck.h"

namespace {

namespace fs = std::filesystem;
using TamvexTest::SBankCase;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

// Owns the scratch folder in which the bank file and the work folder lie side by side. The work
// folder exists from construction on, so a test may also call CBankCheck directly without going
// through the Check helper.
class BankCheck : public ::testing::Test {
protected:
  BankCheck() { fs::create_directories(m_work); }

  // A fresh work folder for each check, as each Send Bank has.
  bool Check(CBankCheck& check, const fs::path& bank) {
    // What an earlier check unpacked must not be there for the next one. remove_all accepts a
    // folder that does not exist, so this also works on a first call.
    fs::remove_all(m_work);
    fs::create_directories(m_work);
    return check.Check(ToWx(bank), ToWx(m_work));
  }
  // Uses one fixed path for every case, so the returned path stands for the case written last.
  // Check a bank before writing the next one.
  fs::path Write(const SBankCase& c) {
    const fs::path bank = m_scratch.Path() / "Bank.tvx_bank";
    WriteBytes(bank, TamvexTest::BankBytes(c));
    return bank;
  }

  // Must stay declared before m_work: members are initialised in declaration order, and the
  // initialiser of m_work asks this one for its path.
  TamvexTest::CScratchDir m_scratch;
  fs::path m_work = m_scratch.Path() / "work";
};

TEST_F(BankCheck, EveryHostileBankIsRefusedWithItsFirstReason) {
  for (const SBankCase& c : TamvexTest::HostileBanks()) {
    SCOPED_TRACE(c.name);
    const fs::path bank = Write(c);
    // A new object for each case, so no error text or program list can carry over from the case
    // before.
    CBankCheck check;
    EXPECT_FALSE(Check(check, bank));
    EXPECT_FALSE(check.IsOk());
    const std::string text = check.GetErrorString().ToStdString();
    EXPECT_TRUE(TamvexTest::IsRefusal(text, c, bank.string())) << text;
  }
}

TEST_F(BankCheck, GoodButUnusualBanksPassWithWhatTheyWrite) {
  for (const SBankCase& c : TamvexTest::GoodBanks()) {
    SCOPED_TRACE(c.name);
    CBankCheck check;
    // An assertion and not an expectation: the comparisons below mean nothing for a refused bank,
    // so the test ends here with the reason.
    ASSERT_TRUE(Check(check, Write(c))) << check.GetErrorString();
    EXPECT_EQ("Success", check.GetErrorString());
    // The map of expected writes has one key per location, so its size is also the number of
    // program files the bank should hold.
    EXPECT_EQ(c.writes.size(), check.GetProgramCount());
    std::vector<std::string> entries;
    for (const CBankCheck::SProgram& program : check.GetPrograms()) {
      entries.push_back(program.entry.ToStdString());
      EXPECT_EQ(File::Success, program.read);
      EXPECT_EQ("", program.problem);
      // Guards the at() below, which throws for a missing key. The stored location is signed; a
      // negative one turns into a huge unsigned number, is not found in the map and fails here.
      ASSERT_EQ(1u, c.writes.count(static_cast<unsigned>(program.meta.program))) << program.entry;
      const TamvexTest::SBankProgram& sent =
          c.writes.at(static_cast<unsigned>(program.meta.program));
      EXPECT_EQ(sent.data.size(), program.size);
      EXPECT_EQ(sent.extra, program.meta.extra);
    }
    // The order of sending, whatever the archive's.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    // The expected list is built in ascending order and vectors compare element by element, so the
    // order of the result counts too. For writes to locations 0 and 2 it would be 1, 3, 4 and so
    // on up to 49.
    std::vector<unsigned> untouched;
    for (unsigned location = 0; location < 50; ++location) {
      if (c.writes.count(location) == 0) {
        untouched.push_back(location);
      }
    }
    EXPECT_EQ(untouched, check.GetUntouchedLocations());
  }
}

// Each file says what keeps it back; the others stay clear.
TEST_F(BankCheck, TheProblemOfEachFile) {
  // Kept in a local variable because the iterators found below point into it.
  const auto hostile = TamvexTest::HostileBanks();
  const struct {
    const char* bank;
    // From entry name to expected text. Locations are stored from 0 but named from 1, so two files
    // for location 4 are reported as destination 5.
    std::map<std::string, std::string> problems;
  } cases[] = {
      {"one program of 246 bytes among 50",
       {{"Program 036.tvxp", "Program too large (246 bytes, max is 245)"}}},
      {"two files for location 4, the second one last",
       {{"Program 049.tvxp", "Several programs want program destination 5"}}},
      {"a size problem before a location problem: the first one counts",
       {{"a.tvxp", "Program too large (250 bytes, max is 245)"},
        {"b.tvxp", "Several programs want program destination 2"}}},
      {"a file of another kind named like a program file", {{"Program 007.tvxp", "Header error"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bank);
    // Cases are picked by their exact name. If one is renamed in the table, the assertion below
    // fails instead of the case being passed over.
    const auto found = std::find_if(hostile.begin(), hostile.end(),
                                    [&](const SBankCase& h) { return h.name == c.bank; });
    ASSERT_NE(found, hostile.end());
    CBankCheck check;
    EXPECT_FALSE(Check(check, Write(*found)));
    for (const CBankCheck::SProgram& program : check.GetPrograms()) {
      // An entry that is not in the map must have an empty problem text, which is how the files
      // without a fault are covered.
      const auto problem = c.problems.find(program.entry.ToStdString());
      EXPECT_EQ(problem == c.problems.end() ? "" : problem->second, program.problem)
          << program.entry;
    }
  }
}

struct SFileCase {
  const char* name;
  std::string bank;  // below the scratch folder
  // The end of the expected message, after the path and the colon.
  std::string reason;
};

TEST_F(BankCheck, ABankFileThatCannotBeReadIsNamedWithTheReason) {
  fs::create_directory(m_scratch.Path() / "folder.tvx_bank");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here. The check has to find out what the path is without waiting on it.
  ASSERT_EQ(0, ::mkfifo((m_scratch.Path() / "fifo.tvx_bank").c_str(), 0600));
  // A plain file used as if it were a folder, for the case whose path goes through it.
  WriteBytes(m_scratch.Path() / "file", "x");
  // The long name is 251 letters plus the 9 characters of the ending, 260 bytes in all, which is
  // over the usual limit of 255 for one name.
  const SFileCase cases[] = {
      {"missing", "missing.tvx_bank", "No such file or folder"},
      {"a folder", "folder.tvx_bank", "Not a regular file"},
      {"a FIFO", "fifo.tvx_bank", "Not a regular file"},
      {"a name of 260 bytes", std::string(251, 'n') + ".tvx_bank", "Name too long"},
      {"below a file", "file/Bank.tvx_bank", "Not a folder"},
  };
  for (const SFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bank = m_scratch.Path() / c.bank;
    // A path too long to be read whole in a message keeps both its ends.
    const std::string text = "Unable to read bank file " +
                             Ivra::FileSystem::ShortPrintableName(ToWx(bank)).utf8_string() + ": " +
                             c.reason;
    CBankCheck check;
    EXPECT_FALSE(Check(check, bank));
    EXPECT_EQ(text, check.GetErrorString());
    EXPECT_TRUE(check.GetPrograms().empty());
    wxString readable;
    // The static test of readability must give the very same text as the whole check, so a caller
    // sees one wording whichever it uses.
    EXPECT_FALSE(CBankCheck::CheckReadable(ToWx(bank), readable));
    EXPECT_EQ(text, readable);
    // Nothing may be unpacked for a bank that could not be read; Check emptied the folder just
    // before.
    EXPECT_TRUE(fs::is_empty(m_work));
  }
  // The counterpart: a readable bank sets the text as well, to Success.
  const fs::path good = Write(TamvexTest::GoodBanks()[0]);
  wxString readable;
  EXPECT_TRUE(CBankCheck::CheckReadable(ToWx(good), readable));
  EXPECT_EQ("Success", readable);
}

TEST_F(BankCheck, ABankFileWithoutReadPermission) {
  const fs::path bank = Write(TamvexTest::GoodBanks()[0]);
  // Not even its owner may read it, so that the case holds for any user.
  ASSERT_EQ(0, ::chmod(bank.c_str(), 0));
  // The other user must be able to pass through the scratch folder. Otherwise the refusal could
  // come from the folder and not from the bank file, whose mode is what this test is about.
  fs::permissions(m_scratch.Path(), fs::perms::owner_all | fs::perms::others_all);
  const fs::path work = m_work;
  // Calls CBankCheck directly, since the helper would delete and remake the work folder as the
  // other user. The outcome comes back as a string, and an empty optional means the switch of user
  // did not work.
  const auto text = TamvexTest::RunUnprivileged([&] {
    CBankCheck check;
    return check.Check(ToWx(bank), ToWx(work)) ? std::string("OK")
                                               : check.GetErrorString().ToStdString();
  });
  if (!text) {
    GTEST_SKIP() << "no user without privileges to run it as (setuid to nobody failed)";
  }
  EXPECT_EQ("Unable to read bank file " + bank.string() + ": Permission denied", *text);
}

TEST_F(BankCheck, AWorkFolderWithoutRoom) {
  const SBankCase bank = TamvexTest::GoodBanks()[0];
  const fs::path path = Write(bank);
  {
    // Held in an optional so that the limit can be lifted before the expectations run; a failing
    // one prints, and that output may itself go to a file.
    std::optional<TamvexTest::CFileSizeLimit> limit(std::in_place, 10);
    CBankCheck check;
    const bool ok = Check(check, path);
    limit.reset();
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        "Unable to unpack Program 001.tvxp into " + m_work.string() + ": File size limit reached",
        check.GetErrorString());
  }
  // Starts the second half with an empty folder, without what the cut-off unpacking may have left.
  fs::remove_all(m_work);
  fs::create_directories(m_work);
  const fs::path work = m_work;
  // The same failure at the same entry but with another cause, so only the end of the message
  // differs from the one above.
  const auto text = TamvexTest::RunWithFullDisk(work, [&] {
    CBankCheck check;
    return check.Check(ToWx(path), ToWx(work)) ? std::string("OK")
                                               : check.GetErrorString().ToStdString();
  });
  if (!text) {
    GTEST_SKIP() << "no file system of our own to fill here (needs a mount namespace)";
  }
  EXPECT_EQ("Unable to unpack Program 001.tvxp into " + m_work.string() + ": Disk full", *text);
}

}  // namespace
