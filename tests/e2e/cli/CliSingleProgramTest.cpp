// get-program and send-program against the built-in drum, which starts
// afresh with its demonstration memory in each run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/ScratchDir.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using TamvexTest::CliProgram;
using TamvexTest::CountUpdates;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

// Runs get-program and send-program as separate processes and checks exit codes, messages,
// progress and the bank files left behind. The command line counts banks and locations from 1
// while the helpers count from 0, so "--bank 2 --location 5" is compared with Demo(1, 4). Demo
// supplies the expected program straight from the emulator's memory code, and ExpectHoldsOnly
// compares a file with it. As no run sees what an earlier one sent, a safety copy is expected to
// hold the demonstration program of the target location, whatever was sent before.
Emulator::SProgram Demo(unsigned bank, unsigned location) {
  Emulator::SProgram program;
  EXPECT_TRUE(Emulator::CMemory::MakeDemoProgram(bank, location, &program));
  return program;
}

// The bank file holds exactly the one program, stored for its location,
// byte for byte as given.
void ExpectHoldsOnly(const fs::path& file, unsigned bank, unsigned location,
                     const Emulator::SProgram& program) {
  SCOPED_TRACE(file.filename().string());
  const auto programs = TamvexTest::ReadBank(file);
  // Returns from this helper alone when the count is wrong, which keeps begin() below from being
  // dereferenced on an empty map; the calling test goes on.
  ASSERT_EQ(programs.size(), 1u);
  const auto& held = programs.begin()->second;
  EXPECT_EQ(programs.begin()->first, TamvexTest::ProgramEntryName(location));
  EXPECT_TRUE(held.valid);
  // The stored bank code is the zero-based bank with bit 0x40 set: bank 1, shown as bank 2, is
  // stored as 0x41.
  EXPECT_EQ(held.bank, 0x40u | bank);
  EXPECT_EQ(held.program, static_cast<int32_t>(location));
  EXPECT_EQ(held.extra, program.extra);
  EXPECT_EQ(held.data, program.data);
}

class CliSingleProgram : public CliProgram {
protected:
  fs::path Backups() const { return m_data / "Tamvex Manager" / "Backups"; }
  // A folder that does not exist gives an empty list, since directory_iterator would throw on it.
  // The order of the entries is unspecified, so callers check for a size of one before they take
  // element 0.
  static std::vector<fs::path> Copies(const fs::path& folder) {
    std::vector<fs::path> copies;
    if (fs::is_directory(folder)) {
      copies.assign(fs::directory_iterator(folder), fs::directory_iterator());
    }
    return copies;
  }
  // Takes the numbers as the user sees them, from 1, unlike ExpectHoldsOnly. The whole name has to
  // match; the time is checked for its shape only, as the moment of the run is not known here.
  static bool IsCopyOf(const fs::path& copy, unsigned shownBank, unsigned shownLocation) {
    return std::regex_match(
        copy.filename().string(),
        std::regex("Bank " + std::to_string(shownBank) + " location " +
                   std::to_string(shownLocation) +
                   " before send \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.tvx_bank"));
  }
};

TEST_F(CliSingleProgram, GetProgramSavesTheOneLocation) {
  // CliWatched is used where the test looks at r.progress, plain Cli elsewhere.
  Outcome r =
      CliWatched({"--emulator", "get-program", "--bank", "2", "--location", "5", File("one")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // rfind with position 0 tests for a prefix: the progress text has to open with a carriage return
  // and this line.
  EXPECT_EQ(r.progress.rfind("\rGetting program 5 of bank 2 [", 0), 0u) << r.progress;
  EXPECT_EQ(r.out, "Program 5 of bank 2 saved to file one.\n");
  ExpectHoldsOnly(File("one.tvx_bank"), 1, 4, Demo(1, 4));
  // inspect finds it whole.
  r = Cli({"inspect", File("one.tvx_bank")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1u);
  ExpectNoTemporaryFolder();

  // Named and replaced as get-bank's FILE.
  r = Cli({"--emulator", "get-program", "--bank", "3", "--location", "50", File("one")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tamvex-cli: \"one.tvx_bank\" already exists. Give --force to replace it.\n");
  // The refused run asked for bank 3, location 50; finding bank 2, location 5 still there shows
  // that the file was not touched.
  ExpectHoldsOnly(File("one.tvx_bank"), 1, 4, Demo(1, 4));
  // The name now carries its extension, which must not be added a second time, and --force comes
  // after the file name.
  r = Cli({"--emulator", "get-program", "--bank", "3", "--location", "50", File("one.tvx_bank"),
           "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Program 50 of bank 3 saved to file one.");
  ExpectHoldsOnly(File("one.tvx_bank"), 2, 49, Demo(2, 49));

  // An empty location: a failure, and no file.
  r = Cli({"--emulator", "get-program", "--bank", "1", "--location", "6", File("empty")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Get Program failed: Location 6 of bank 1 is empty.\n");
  EXPECT_FALSE(fs::exists(File("empty.tvx_bank")));
  ExpectNoTemporaryFolder();
}

TEST_F(CliSingleProgram, SendProgramMakesACopyOfTheLocationFirstUnlessTold) {
  // Taken from location 3 and sent to location 10 below: a file with a single program may go to a
  // location other than its own.
  Outcome r = Cli({"--emulator", "get-program", "--bank", "1", "--location", "3", File("kick")});
  ASSERT_EQ(r.exit, 0) << r.err;
  const fs::path mine = m_scratch.Path() / "my copies";
  const struct {
    std::vector<std::string> options;
    fs::path folder;  // empty: no copy
  } cases[] = {
      {{}, Backups()},
      {{"--backup-dir", mine.string()}, mine},
      {{"--no-backup"}, fs::path()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    // The first case leaves a copy in the default folder. Without this removal the --no-backup
    // case would find that folder and fail.
    fs::remove_all(Backups());
    std::vector<std::string> arguments = {
        "--emulator", "send-program", "--bank", "2", "--location", "10", File("kick.tvx_bank")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    r = CliWatched(arguments);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Lines(r.out).back(), "Program sent to bank 2, location 10.");
    EXPECT_EQ(CountUpdates(r.progress, "Sending program to bank 2, location 10 "), 1u);
    EXPECT_EQ(CountUpdates(r.progress, "Making a safety copy of program 10 of bank 2 "),
              c.folder.empty() ? 0u : 1u);
    if (c.folder.empty()) {
      EXPECT_FALSE(fs::exists(Backups()));
      continue;
    }
    // Compared for equality, so a permission bit for group or others fails as well as a missing
    // one for the owner.
    EXPECT_EQ(fs::status(c.folder).permissions(), fs::perms::owner_all);
    const std::vector<fs::path> copies = Copies(c.folder);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(IsCopyOf(copies[0], 2, 10)) << copies[0];
    // The copy holds what location 10 of bank 2 had before the send, not the program from kick.
    ExpectHoldsOnly(copies[0], 1, 9, Demo(1, 9));
  }
  ExpectNoTemporaryFolder();
}

// With several programs in the file the target location chooses: --location 4 takes the file's
// entry for location 4, and a location without an entry is a failure.
TEST_F(CliSingleProgram, SendProgramTakesTheOneForTheLocationFromABankOfSeveral) {
  Outcome r = Cli({"--emulator", "get-bank", "--bank", "1", File("b1")});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = Cli({"--emulator", "send-program", "--bank", "2", "--location", "4", File("b1.tvx_bank")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Program sent to bank 2, location 4.");
  ASSERT_EQ(Copies(Backups()).size(), 1u);
  ExpectHoldsOnly(Copies(Backups())[0], 1, 3, Demo(1, 3));

  // Location 6 of bank 1 is empty on the drum, and so in the file: nothing
  // goes, and no copy is made.
  fs::remove_all(Backups());
  r = CliWatched(
      {"--emulator", "send-program", "--bank", "2", "--location", "6", File("b1.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Send Program failed: File b1 holds no program for location 6.\n");
  EXPECT_EQ(CountUpdates(r.progress, "Sending program to "), 0u);
  EXPECT_TRUE(Copies(Backups()).empty());
  ExpectNoTemporaryFolder();
}

TEST_F(CliSingleProgram, SendProgramRefusesWhatItCannotDoBeforeSendingAnything) {
  Outcome r = Cli({"--emulator", "get-program", "--bank", "1", "--location", "3", File("kick")});
  ASSERT_EQ(r.exit, 0) << r.err;
  // A plain file stands where --backup-dir is to name a folder, so the safety copy fails before
  // the send can start.
  TamvexTest::WriteBytes(File("in the way"), "");
  TamvexTest::WriteBytes(File("junk.tvx_bank"), "no archive");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    // Empty means that the expected text is not spelled out but taken from a send-bank run on the
    // same file.
    std::string err;
  } cases[] = {
      {"a copy that cannot be made",
       {"--location", "10", File("kick.tvx_bank"), "--backup-dir", File("in the way")},
       "Send Program failed: Unable to create folder " + File("in the way") +
           ": Not a folder. Nothing was sent: location 10 of bank 2 is as before.\n"},
      {"no such file", {"--location", "10", File("missing.tvx_bank")}, ""},
      {"not a bank file", {"--location", "10", File("junk.tvx_bank")}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"--emulator", "send-program", "--bank", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    r = CliWatched(arguments);
    EXPECT_EQ(r.exit, 1);
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, "tamvex-cli: " + c.err);
    } else {
      // Send Bank's own words for the same file.
      const Outcome bank = Cli({"--emulator", "send-bank", "--bank", "2", arguments.back()});
      EXPECT_EQ(bank.exit, 1);
      EXPECT_EQ(r.err, bank.err);
    }
    EXPECT_EQ(CountUpdates(r.progress, "Sending program to "), 0u);
    // Covers the send-bank run above too: neither command may create the default backup folder
    // when it fails this early.
    EXPECT_FALSE(fs::exists(Backups()));
  }
  ExpectNoTemporaryFolder();
}

TEST_F(CliSingleProgram, BadLocationsAreUsageErrors) {
  // 0 and 51 lie just outside the range 1 to 50, and 07 is refused for its leading zero although
  // its value would fit. Where err is only an option's name, the test leaves the rest of the
  // wording open.
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"get-program", "--bank", "1", "--location", "0", "f"},
       "--location: must be 1 to 50, not '0'"},
      {{"get-program", "--bank", "1", "--location", "51", "f"},
       "--location: must be 1 to 50, not '51'"},
      {{"send-program", "--bank", "1", "--location", "07", "f"},
       "--location: must be 1 to 50, not '07'"},
      {{"send-program", "--bank", "1", "--location", "-3", "f"}, "--location"},
      {{"send-program", "--bank", "1", "--location=", "f"}, "--location"},
      {{"send-program", "--bank", "1", "--location", "x7", "f"},
       "--location: must be 1 to 50, not 'x7'"},
      {{"get-program", "--bank", "1", "f"}, "--location is required"},
      {{"get-program", "--location", "3", "f"}, "--bank is required"},
      {{"send-program", "--bank", "1", "--location", "3", "f", "--no-backup", "--backup-dir", "d"},
       "--no-backup and --backup-dir do not go together"},
      {{"send-program", "--bank", "1", "--location", "3", "f", "--force"},
       "send-program takes no --force"},
      {{"inspect", "--location", "3", "f"}, "inspect takes no --location"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.arguments) {
      line += word + " ";
    }
    SCOPED_TRACE(line);
    const Outcome r = Cli(c.arguments);
    // Usage errors exit with 2, apart from the 1 of a command that was understood but failed.
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tamvex-cli: ", 0), 0u) << r.err;
    // Searched for anywhere in the text, so the message may go on after the expected words.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
