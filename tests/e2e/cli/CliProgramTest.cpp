#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Version.h"
#include "emulator/Memory.h"
#include "ivra/filesystem/PrintableName.h"
#include "support/DrumProcess.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/cli/CliFixture.h"
#include "support/cli/InspectLines.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using TamvexTest::CDrumProcess;
using TamvexTest::CliProgram;
using TamvexTest::CountUpdates;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

TEST_F(CliProgram, HelpAndUsageErrors) {
  Outcome r = Cli({"--help"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out.compare(0, 36, "Usage: tamvex-cli COMMAND [OPTIONS]\n"), 0) << r.out;
  EXPECT_EQ(r.err, "");
  // A command's own help, with -h too.
  for (const char* help : {"--help", "-h"}) {
    r = Cli({"get-bank", help});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out.rfind("Usage: tamvex-cli get-bank [--in NAME]", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("--location"), std::string::npos) << r.out;
  }

  const std::vector<std::vector<std::string>> wrong = {{},
                                                       {"dance"},
                                                       {"ports", "--verbose"},
                                                       {"get-bank", "--bank", "9", "b"},
                                                       {"get-bank", "b"},
                                                       {"test", "--emulator", "--in", "x"},
                                                       {"test", "--midi-api", "coremidi"},
                                                       {"get-bank", "--bank", "1", ""},
                                                       {"inspect", "banks/"}};
  for (const auto& arguments : wrong) {
    r = Cli(arguments);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tamvex-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\ntamvex-cli: Try 'tamvex-cli --help'.\n"), std::string::npos) << r.err;
  }
}

// One version for the whole product: the one CMake writes into Version.h
// from the project's version, in both programs (the About box shows it too).
TEST_F(CliProgram, BothProgramsShowTheProductVersion) {
  // The full version joins the two parts with a dot, while the programs print the build in words:
  // version 1.2 with build 7 gives "1.2.7" here and "1.2 (build 7)" below.
  EXPECT_EQ(std::string(Tamvex::kFullVersion),
            std::string(Tamvex::kVersion) + "." + std::to_string(Tamvex::kBuild));
  const std::string version =
      std::string(Tamvex::kVersion) + " (build " + std::to_string(Tamvex::kBuild) + ")\n";
  Outcome r = Cli({"--version"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "tamvex-cli " + version);
  // The same environment as for the command line program, but with the drum's own path, which Cli
  // does not take.
  r = CCliProcess::Run(CDrumProcess::ProgramPath(), {"--version"}, Environment());
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "tamvex-drum " + version);

  // The drum's own usage errors, named as the MIDI service names them.
  r = CCliProcess::Run(CDrumProcess::ProgramPath(), {"--midi-api", "builtin"}, Environment());
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("--midi-api: must be alsa, jack or auto, not 'builtin'"), std::string::npos)
      << r.err;
}

TEST_F(CliProgram, PortsListsEveryDevice) {
  const Outcome r = Cli({"ports"});
  EXPECT_EQ(r.exit, 0);
  // The whole output is compared, so a further MIDI device visible to the run would fail the test.
  EXPECT_EQ(r.out, "in: Tamvex Emulator\nout: Tamvex Emulator\n");
}

TEST_F(CliProgram, TestHandshakesWithTheNamedOrTheStoredPorts) {
  // Run before any ports are stored, which shows that the option alone is enough to reach the
  // drum.
  Outcome r = Cli({"test", "--emulator"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Ready to roll\n");
  EXPECT_EQ(r.err, "");

  // Nothing stored yet: no usable port.
  r = Cli({"test"});
  // 1 and not 2: the arguments are in order, but the command has nothing to connect to.
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("Please select MIDI ports to get started\n"), std::string::npos) << r.err;

  // Has to come after the run above, which relies on nothing being stored. The input port is the
  // first argument, the output port the second.
  StorePorts("Tamvex Emulator", "Tamvex Emulator");
  r = Cli({"test"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Ready to roll\n");

  // A stored choice can be overridden one direction at a time.
  StorePorts("<Disabled>", "Tamvex Emulator");
  // Just the input is named. The output still comes from the stored pair, so the handshake passes
  // if the two sources are combined.
  r = Cli({"test", "--in", "Tamvex Emulator"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Ready to roll\n");
  ExpectNoTemporaryFolder();
}

// What "done" means for the command line: Get Bank, then Send Bank and
// Inspect of that file, on a clean machine.
TEST_F(CliProgram, GetBankSendBankAndInspectOfTheSameFile) {
  Outcome r = CliWatched({"--emulator", "get-bank", "--bank", "1", File("b")});
  EXPECT_EQ(r.exit, 0) << r.err;
  // stdout holds the outcome alone; the progress went to the terminal.
  EXPECT_EQ(r.out, "Bank 1 saved to file b.\n");
  EXPECT_EQ(r.err, "");
  // An update for each program the drum is asked for, led by that step;
  // the archive step and the end by the status.
  EXPECT_EQ(CountUpdates(r.progress, "Getting bank 1: program "), 50u);
  EXPECT_EQ(CountUpdates(r.progress, "Getting bank... "), 2u);
  EXPECT_EQ(r.progress.rfind("\rGetting bank 1: program 1 of 50 [", 0), 0u) << r.progress;
  EXPECT_NE(
      r.progress.find("\rGetting bank 1: program 2 of 50 [------------------------------]   1%"),
      std::string::npos);
  ASSERT_TRUE(fs::exists(File("b.tvx_bank")));
  ExpectNoTemporaryFolder();

  r = Cli({"send-bank", "--emulator", "--bank", "2", File("b.tvx_bank")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "File b sent to Bank 2.");
  ExpectNoTemporaryFolder();

  r = Cli({"inspect", File("b.tvx_bank")});
  EXPECT_EQ(r.exit, 0) << r.err;
  std::vector<std::string> expected;
  for (unsigned location = 0; location < 50; ++location) {
    Emulator::SProgram program;
    if (Emulator::CMemory::MakeDemoProgram(0, location, &program)) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "Program %03u.tvxp\tlocation %u\tbank 0x40\textra %u\tsize %zu\tOK\t%s\t",
                    location, location + 1, program.extra, program.data.size(),
                    TamvexTest::DemoFingerprint(0, location).c_str());
      expected.push_back(line);
    }
  }
  EXPECT_EQ(Lines(r.out), expected);
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, GetBankReplacesAFileOnlyWithForce) {
  TamvexTest::WriteBytes(File("Live.tvx_bank"), "the old bank");
  Outcome r = Cli({"get-bank", "--emulator", "--bank", "3", File("Live")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: \"Live.tvx_bank\" already exists. Give --force to replace it.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(TamvexTest::ReadBytes(File("Live.tvx_bank")), "the old bank");

  // With --force the file goes, and its successor keeps its mode.
  fs::permissions(File("Live.tvx_bank"), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  r = Cli({"get-bank", "--emulator", "--bank", "3", File("Live.tvx_bank"), "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Bank 3 saved to file Live.");
  EXPECT_FALSE(TamvexTest::ReadBank(File("Live.tvx_bank")).empty());
  EXPECT_EQ(fs::status(File("Live.tvx_bank")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // Without it nothing at the target is replaced, whatever it is; found
  // before the first program is fetched.
  fs::create_symlink(File("nowhere"), File("Dangling.tvx_bank"));
  ASSERT_EQ(0, ::mkfifo(File("Fifo.tvx_bank").c_str(), 0600));
  for (const char* name : {"Dangling.tvx_bank", "Fifo.tvx_bank"}) {
    r = CliWatched({"get-bank", "--emulator", "--bank", "3", File(name)});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: Unable to create archive " + File(name) + ": Already exists\n");
    EXPECT_EQ(CountUpdates(r.progress, "Getting bank... "), 0u);
  }
  EXPECT_TRUE(fs::is_symlink(File("Dangling.tvx_bank")));
  EXPECT_TRUE(fs::is_fifo(File("Fifo.tvx_bank")));
  ExpectNoTemporaryFolder();
}

// A target that cannot be written is found before the handshake: here no
// port is stored, so the handshake would fail if it came first. The texts are
// those of Get Bank in the window.
TEST_F(CliProgram, GetBankChecksItsTargetBeforeTheHandshake) {
  fs::create_directory(File("Folder.tvx_bank"));
  const std::string longName = std::string(250, 'n');
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{File("missing/b")},
       "Unable to write to folder " + File("missing") + ": No such file or folder\n"},
      {{File("Folder"), "--force"},
       "Unable to create archive " + File("Folder.tvx_bank") + ": Is a folder\n"},
      {{File(longName)},
       // A path too long to be read whole in a message keeps both its ends.
       "Unable to create archive " +
           Ivra::FileSystem::ShortPrintableName(wxString::FromUTF8(File(longName + ".tvx_bank")))
               .utf8_string() +
           ": Name too long\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> arguments = {"get-bank", "--bank", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome r = Cli(arguments);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: " + c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(File("Folder.tvx_bank")));
  ExpectNoTemporaryFolder();
}

// The work folder of a run that crashed goes when the next one starts,
// whatever its command.
TEST_F(CliProgram, ACrashedRunsWorkFolderGoesAtTheNextStart) {
  // Planted before the run, since the cleaning is done at start. The ports command is enough to
  // trigger it, though it reads no bank.
  const fs::path leftover = TamvexTest::PlantLeftover(m_runtime);
  const Outcome r = Cli({"ports"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_FALSE(fs::exists(leftover));
  ExpectNoTemporaryFolder();
}

// inspect of a bank whose listing is far larger than a pipe holds: it cannot
// end before the test reads its output, so the signal, sent once its work
// folder is there, comes while the folder is in use.
class CliInspectSignal : public CliProgram {
protected:
  // Each name has 4 + 200 + 5 = 209 characters, so the names alone come to 209,000 bytes, while a
  // Linux pipe holds 65,536 by default. Far fewer entries would let inspect finish before the
  // signal arrives.
  static constexpr int kEntries = 1000;

  void SetUp() override {
    std::vector<TamvexTest::SZipEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
      // Four digits from 0000 to 0999 keep the names distinct; with the closing null they take 5
      // of the 8 bytes.
      char number[8];
      std::snprintf(number, sizeof number, "%04d", i);
      // The remainder keeps each location within 0 to 49, so entry 50 has location 0 again. The
      // archive is refused for its number of files in the end, not for a location out of range.
      entries.push_back(
          TamvexTest::StoredEntry(std::string(number) + std::string(200, 'x') + ".tvxp",
                                  TamvexTest::ProgramFileBytes(0x40, i % 50, 0, {})));
    }
    TamvexTest::WriteBytes(File("Long.tvx_bank"), TamvexTest::BuildZip(entries));
  }
  // Starts inspect (through the shell when prefix says so), waits for its
  // work folder, sends it the signal and collects what it did.
  Outcome InspectWith(int signal, const std::vector<std::string>& prefix = {}) {
    // With a prefix, its first element is the program to start and the rest are arguments that
    // come before inspect. Without one, the command line program is started directly.
    CCliProcess process(prefix.empty() ? std::string(TAMVEX_CLI_PROGRAM) : prefix.front());
    std::vector<std::string> arguments(prefix.begin() + (prefix.empty() ? 0 : 1), prefix.end());
    arguments.insert(arguments.end(), {"inspect", File("Long.tvx_bank")});
    if (!process.Start(arguments, Environment())) {
      // The fatal assertions of GoogleTest return without a value and so do not compile in a
      // function that returns one. The failure is recorded and an empty outcome returned instead.
      ADD_FAILURE() << "inspect did not start";
      return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(30000);
    // Looks every 5 milliseconds until the runtime folder has something in it. A signal sent
    // earlier could end the run before there was a work folder, and its removal would then go
    // untested. The deadline keeps a run that never makes one from hanging the test.
    while (fs::is_empty(m_runtime) && std::chrono::steady_clock::now() < deadline) {
      ::usleep(5000);
    }
    // Records the failure but goes on, so that the process still gets its signal and is waited
    // for.
    EXPECT_FALSE(fs::is_empty(m_runtime)) << "no work folder came";
    process.Signal(signal);
    return process.Wait(milliseconds(30000));
  }
};

TEST_F(CliInspectSignal, EachSignalEndsItWithItsExitCodeAndNoWorkFolder) {
  const struct {
    int signal;
    int exit;
  } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit);
    const Outcome r = InspectWith(c.signal);
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.err, "tamvex-cli: Inspect cancelled\n");
    EXPECT_LT(Lines(r.out).size(), static_cast<size_t>(kEntries));
    ExpectNoTemporaryFolder();
  }
}

// A signal ignored when the program started (nohup, a background job of a
// shell) stays ignored: inspect goes to its end.
TEST_F(CliInspectSignal, ASignalIgnoredAtStartStaysIgnored) {
  const Outcome r =
      InspectWith(SIGHUP, {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\"", TAMVEX_CLI_PROGRAM});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Bank archive contains too many files (1000, max is 50)\n");
  EXPECT_EQ(Lines(r.out).size(), static_cast<size_t>(kEntries));
  ExpectNoTemporaryFolder();
}

// File names are bytes: one that is not UTF-8 (Latin-1 here) is used as it
// is by every command, whatever the locale, and nothing warns of it.
TEST_F(CliProgram, AFileNameThatIsNotUtf8IsUsedAsItIs) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const auto run = [&](const std::vector<std::string>& arguments) {
      std::map<std::string, std::string> environment = Environment();
      environment["LC_ALL"] = locale;
      return CCliProcess::Run(arguments, environment);
    };
    const std::string bank = File("Caf\xe9") + ".tvx_bank";
    Outcome r = run({"--emulator", "get-bank", "--bank", "1", "--force", File("Caf\xe9")});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(fs::is_regular_file(bank));
    r = run({"inspect", bank});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(TamvexTest::ReadInspect(r.out).size(), 45u);
    r = run({"label", bank + ":1", "Kick"});
    EXPECT_EQ(r.exit, 0) << r.err;
    r = run({"compose", "--force", File("Neu\xe9"), bank + ":1", bank + ":2=7"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // Read here under a name this process can convert.
    fs::copy_file(File("Neu\xe9.tvx_bank"), File("Read.tvx_bank"),
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(TamvexTest::ReadBank(File("Read.tvx_bank")).size(), 2u);
    r = run({"--emulator", "send-bank", "--bank", "2", File("Neu\xe9.tvx_bank")});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = run({"--emulator", "backup", "--force", File("Dossier \xe9t\xe9")});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(File("Dossier \xe9t\xe9/Bank 1.tvx_bank")));
    // A label is text: bytes that are not are refused.
    r = run({"label", bank + ":1", "Caf\xe9"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err.rfind("tamvex-cli: TEXT is not valid UTF-8\n", 0), 0u) << r.err;
  }
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, GetBankNamesTheFileByTheSaveDialogsRule) {
  // Another extension is kept and the right one added, giving mybank.zip.tvx_bank. The comparison
  // minds the case, so mybank.TVX_BANK gets a second one too. The closing message leaves out just
  // the part that was added.
  for (const char* name : {"mybank.zip", "mybank.TVX_BANK"}) {
    const Outcome r = Cli({"get-bank", "--emulator", "--bank", "2", File(name)});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(fs::exists(File(std::string(name) + ".tvx_bank"))) << name;
    EXPECT_FALSE(fs::exists(File(name))) << name;
    EXPECT_EQ(Lines(r.out).back(), std::string("Bank 2 saved to file ") + name + ".");
  }
}

TEST_F(CliProgram, FailuresEndWithTheirTextOnStandardError) {
  // The demonstration leaves bank 8 empty.
  Outcome r = Cli({"get-bank", "--emulator", "--bank", "8", File("Empty")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Get Bank failed: Bank does not contain any files\n");
  EXPECT_FALSE(fs::exists(File("Empty.tvx_bank")));
  ExpectNoTemporaryFolder();

  TamvexTest::WriteBytes(File("notes.txt"), "not a bank");
  r = Cli({"send-bank", "--emulator", "--bank", "1", File("notes.txt")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Unable to read bank file " + File("notes.txt") +
                       ": Bank archive seems corrupt\n");
  ExpectNoTemporaryFolder();

  // Found before the handshake, in Send Bank's own words.
  const struct {
    std::string file;
    std::string reason;
  } unreadable[] = {
      {File("missing.tvx_bank"), "No such file or folder"},
      {m_files.string(), "Not a regular file"},
  };
  for (const auto& c : unreadable) {
    r = Cli({"send-bank", "--emulator", "--bank", "1", c.file});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: Unable to read bank file " + c.file + ": " + c.reason + "\n");
  }

  // A bank that would not send whole is refused before anything is sent,
  // with the reason; inspect says the same.
  std::vector<TamvexTest::SZipEntry> large = {TamvexTest::StoredEntry(
      "Program 000.tvxp",
      TamvexTest::ProgramFileBytes(0x40, 0, 0, std::vector<unsigned char>(246, 1)))};
  TamvexTest::WriteBytes(File("Large.tvx_bank"), TamvexTest::BuildZip(large));
  const std::string tooLarge =
      "tamvex-cli: There was a problem with the bank archive:\ntamvex-cli: \ntamvex-cli: Program "
      "000.tvxp: Program too large (246 bytes, max is 245)\n";
  r = Cli({"send-bank", "--emulator", "--bank", "1", File("Large.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, tooLarge);
  r = Cli({"inspect", File("Large.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, tooLarge);

  std::vector<TamvexTest::SZipEntry> entries;
  for (int i = 0; i < 51; ++i) {
    entries.push_back(TamvexTest::StoredEntry("p" + std::to_string(i) + ".tvxp",
                                              TamvexTest::ProgramFileBytes(0x40, i % 50, 0, {})));
  }
  TamvexTest::WriteBytes(File("Many.tvx_bank"), TamvexTest::BuildZip(entries));
  r = Cli({"send-bank", "--emulator", "--bank", "1", File("Many.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Bank archive contains too many files (51, max is 50)\n");
  r = Cli({"inspect", File("Many.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Lines(r.out).size(), 51u);
  ExpectNoTemporaryFolder();
}

// The safety copy of send-bank: in the backups folder of the XDG data folder,
// or in the folder given; nothing extra without either.
TEST_F(CliProgram, SendBankMakesASafetyCopyWhenAsked) {
  Outcome r = Cli({"--emulator", "get-bank", "--bank", "3", File("b")});
  ASSERT_EQ(r.exit, 0) << r.err;
  const fs::path backups = m_data / "Tamvex Manager" / "Backups";
  const fs::path mine = m_scratch.Path() / "my copies";
  const struct {
    std::vector<std::string> options;
    fs::path folder;
  } cases[] = {
      {{}, fs::path()},
      {{"--backup"}, backups},
      {{"--backup-dir", mine.string()}, mine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.string());
    std::vector<std::string> arguments = {"--emulator", "send-bank", "--bank", "2",
                                          File("b.tvx_bank")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    r = CliWatched(arguments);
    EXPECT_EQ(r.exit, 0) << r.err;
    if (c.folder.empty()) {
      EXPECT_EQ(Lines(r.out).back(), "File b sent to Bank 2.");
      EXPECT_FALSE(fs::exists(backups));
      continue;
    }
    EXPECT_EQ(CountUpdates(r.progress, "Making a safety copy of bank 2: program 1 of 50 "), 1u);
    EXPECT_EQ(CountUpdates(r.progress, "Sending bank 2: program "),
              TamvexTest::ReadBank(File("b.tvx_bank")).size());
    ASSERT_TRUE(fs::is_directory(c.folder));
    EXPECT_EQ(fs::status(c.folder).permissions(), fs::perms::owner_all);
    std::vector<fs::path> copies(fs::directory_iterator(c.folder), fs::directory_iterator());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename().string().rfind("Bank 2 before send ", 0), 0u);
    EXPECT_EQ(Lines(r.out).back(), "File b sent to Bank 2. Its earlier programs are in '" +
                                       copies[0].filename().string() + "'.");
    // The built-in drum starts afresh with each run: the copy holds its
    // demonstration bank 2.
    for (const auto& [name, file] : TamvexTest::ReadBank(copies[0])) {
      Emulator::SProgram expected;
      ASSERT_TRUE(
          Emulator::CMemory::MakeDemoProgram(1, static_cast<unsigned>(file.program), &expected))
          << name;
      EXPECT_EQ(file.data, expected.data) << name;
    }
  }

  // A copy that cannot be made stops the send before anything is sent.
  TamvexTest::WriteBytes(File("in the way"), "");
  r = CliWatched({"--emulator", "send-bank", "--bank", "2", File("b.tvx_bank"), "--backup-dir",
                  File("in the way")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Send Bank failed: Unable to create folder " + File("in the way") +
                       ": Not a folder. Nothing was sent: bank 2 is as before.\n");
  EXPECT_EQ(CountUpdates(r.progress, "Sending bank... "), 0u);
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, BackupAndRestoreOfTheWholeDrum) {
  const fs::path drum = m_files / "drum";
  Outcome r = CliWatched({"backup", "--emulator", drum.string()});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 backed up into folder drum. Bank 8 is empty: no file for it.");
  EXPECT_EQ(CountUpdates(r.progress, "Backing up bank 3 of 8: program 17 of 50 "), 1u);
  for (unsigned bank = 0; bank < 8; ++bank) {
    const fs::path file = drum / ("Bank " + std::to_string(bank + 1) + ".tvx_bank");
    SCOPED_TRACE(file.string());
    ASSERT_EQ(fs::exists(file), bank < 7);
    for (const auto& [name, program] : TamvexTest::ReadBank(file)) {
      Emulator::SProgram expected;
      ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(bank, static_cast<unsigned>(program.program),
                                                     &expected));
      EXPECT_EQ(program.data, expected.data) << name;
    }
  }
  ExpectNoTemporaryFolder();

  // Bank files are replaced only with --force.
  r = Cli({"backup", "--emulator", drum.string()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: \"Bank 1.tvx_bank\" already exists. Give --force to replace it.\n");
  EXPECT_EQ(r.out, "");
  r = Cli({"backup", "--emulator", drum.string(), "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;

  // Restore, with a safety copy of each bank first unless told otherwise.
  r = Cli({"restore", "--emulator", drum.string()});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 restored from folder drum. Bank 8 had no file there and is as before.");
  const fs::path backups = m_data / "Tamvex Manager" / "Backups";
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 7);
  fs::remove_all(backups);
  r = CliWatched({"restore", "--emulator", drum.string(), "--no-backup"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_FALSE(fs::exists(backups));
  EXPECT_EQ(CountUpdates(r.progress, "Making a safety copy"), 0u);
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, BackupAndRestoreRefuseAFolderTheyCannotUse) {
  TamvexTest::WriteBytes(File("plain"), "");
  fs::create_directories(m_files / "empty");
  fs::create_directories(m_files / "broken");
  TamvexTest::WriteBytes(m_files / "broken" / "Bank 1.tvx_bank", "not a bank");
  fs::create_directories(m_files / "mixed");
  TamvexTest::WriteBytes(m_files / "mixed" / "Bank 2.tvx_bank", "not a bank either");
  fs::create_directories(m_files / "mixed" / "Bank 5.tvx_bank");
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"backup", File("plain")}, "Not a folder: " + File("plain")},
      {{"backup", File("no such/drum")}, "No such folder: " + File("no such")},
      {{"restore", File("no such")}, "No such folder: " + File("no such")},
      {{"restore", File("empty")},
       "No bank files in folder " + File("empty") +
           ": a backup of the drum holds Bank 1.tvx_bank to Bank 8.tvx_bank."},
      {{"restore", File("mixed")},
       "Bank 5.tvx_bank: Unable to read bank file " + File("mixed/Bank 5.tvx_bank") +
           ": Not a regular file"},
      // Found after the handshake, by the check of every file, before
      // anything is sent.
      {{"restore", File("broken")},
       "Bank 1.tvx_bank: Unable to read bank file " + File("broken/Bank 1.tvx_bank") +
           ": Bank archive seems corrupt"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--emulator");
    SCOPED_TRACE(arguments[1] + " " + arguments[2]);
    const Outcome r = CliWatched(arguments);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: " + c.err + "\n");
    EXPECT_EQ(CountUpdates(r.progress, "Restoring"), 0u);
  }
  EXPECT_FALSE(fs::exists(m_files / "no such"));
  EXPECT_FALSE(fs::exists(m_scratch.Path() / ".local"));
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, AProgressBarOnATerminal) {
  CCliProcess process;
  ASSERT_TRUE(process.Start({"get-bank", "--emulator", "--bank", "1", File("b")}, Environment(),
                            CCliProcess::kOutTerminal | CCliProcess::kErrTerminal));
  const Outcome r = process.Wait(milliseconds(30000));
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(
      r.progress.find("\rGetting bank 1: program 1 of 50 [------------------------------]   0%"),
      std::string::npos);
  // One line, redrawn, ended once the run is.
  EXPECT_NE(r.progress.find("\rGetting bank... [##############################] 100%\n"),
            std::string::npos)
      << r.progress;
  EXPECT_EQ(TamvexTest::Shown(r.progress).size(), 1u) << r.progress;
  EXPECT_EQ(r.out, "Bank 1 saved to file b.\n");
}

// What "done" means for the librarian on the command line: a new bank of
// programs from three banks of the drum, labelled, checked and sent whole.
TEST_F(CliProgram, ComposeABankOfThreeBanksLabelItAndSendIt) {
  for (const char* bank : {"1", "2", "3"}) {
    const Outcome r =
        Cli({"--emulator", "get-bank", "--bank", bank, File(std::string("b") + bank)});
    ASSERT_EQ(r.exit, 0) << r.err;
  }
  Outcome r = Cli({"compose", File("new"), File("b1.tvx_bank") + ":1", File("b2.tvx_bank") + ":1=2",
                   File("b3.tvx_bank") + ":4=3", File("b2.tvx_bank") + ":50"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "4 programs saved to file new.\n");
  EXPECT_EQ(r.err, "");

  r = Cli({"label", File("new.tvx_bank") + ":2", "Kick heavy"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Program " + TamvexTest::DemoFingerprint(1, 0).substr(12) +
                       " labelled \"Kick heavy\".\n");
  r = Cli({"label", File("b1.tvx_bank") + ":1", "Snare"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(m_data / "Tamvex Manager" / "library.sqlite"));

  r = Cli({"inspect", File("new.tvx_bank")});
  EXPECT_EQ(r.exit, 0) << r.err;
  const auto lines = TamvexTest::ReadInspect(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  const struct {
    int location;
    unsigned bank;
    unsigned from;
    const char* label;
  } expected[] = {{0, 0, 0, "Snare"}, {1, 1, 0, "Kick heavy"}, {2, 2, 3, ""}, {49, 1, 49, ""}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.location);
    ASSERT_EQ(lines.count(e.location), 1u);
    const TamvexTest::SInspected& line = lines.at(e.location);
    EXPECT_EQ(line.entry, TamvexTest::ProgramEntryName(static_cast<unsigned>(e.location)));
    // The bank it is saved into, bank 1 unless told.
    EXPECT_EQ(line.bank, "bank 0x40");
    EXPECT_EQ(line.verdict, "OK");
    EXPECT_EQ(line.fingerprint, TamvexTest::DemoFingerprint(e.bank, e.from));
    EXPECT_EQ(line.label, e.label);
  }
  // The label is the program's, wherever it is.
  r = Cli({"inspect", File("b2.tvx_bank")});
  EXPECT_EQ(TamvexTest::ReadInspect(r.out).at(0).label, "Kick heavy");
  EXPECT_EQ(TamvexTest::ReadInspect(r.out).at(1).label, "");

  r = Cli({"--emulator", "send-bank", "--bank", "4", File("new.tvx_bank")});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "File new sent to Bank 4.");

  // For another bank, and replacing the file only when told.
  r = Cli({"compose", "--bank", "5", File("new"), File("b1.tvx_bank") + ":2=7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: \"new.tvx_bank\" already exists. Give --force to replace it.\n");
  r = Cli({"compose", "--bank", "5", File("new"), File("b1.tvx_bank") + ":2=7", "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "1 program saved to file new.\n");
  r = Cli({"inspect", File("new.tvx_bank")});
  ASSERT_EQ(TamvexTest::ReadInspect(r.out).size(), 1u) << r.out;
  EXPECT_EQ(TamvexTest::ReadInspect(r.out).at(6).bank, "bank 0x44");

  // Removing a label.
  r = Cli({"label", File("new.tvx_bank") + ":7", ""});
  EXPECT_EQ(r.out, "Program " + TamvexTest::DemoFingerprint(0, 1).substr(12) + " has no label.\n");
  r = Cli({"label", File("b2.tvx_bank") + ":1", ""});
  EXPECT_EQ(r.out,
            "Label of program " + TamvexTest::DemoFingerprint(1, 0).substr(12) + " removed.\n");
  r = Cli({"inspect", File("b2.tvx_bank")});
  EXPECT_EQ(TamvexTest::ReadInspect(r.out).at(0).label, "");
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, ComposeAndLabelRefuseWhatDoesNotFit) {
  Outcome r = Cli({"--emulator", "get-bank", "--bank", "1", File("b1")});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Mistakes on the command line.
  const std::vector<std::vector<std::string>> usage = {
      {"compose", File("new"), File("b1.tvx_bank")},
      {"compose", File("new"), File("b1.tvx_bank") + ":51"},
      {"compose", File("new"), File("b1.tvx_bank") + ":0=1"},
      {"compose", File("new"), File("b1.tvx_bank") + ":1", File("b1.tvx_bank") + ":2=1"},
      {"label", File("b1.tvx_bank") + ":51", "x"},
      {"label", File("b1.tvx_bank"), "x"},
      {"label", File("b1.tvx_bank") + ":1", "x", "y"},
  };
  for (const auto& arguments : usage) {
    SCOPED_TRACE(arguments.back());
    r = Cli(arguments);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tamvex-cli: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(
      Cli({"compose", File("new"), File("b1.tvx_bank") + ":51"}).err,
      "tamvex-cli: location must be 1 to 50, not '51'\ntamvex-cli: Try 'tamvex-cli --help'.\n");

  // A source that is missing, fails Send Bank's check, or has nothing at the
  // location: nothing is written.
  std::vector<TamvexTest::SZipEntry> large = {TamvexTest::StoredEntry(
      "Program 000.tvxp",
      TamvexTest::ProgramFileBytes(0x40, 0, 0, std::vector<unsigned char>(246, 1)))};
  TamvexTest::WriteBytes(File("Large.tvx_bank"), TamvexTest::BuildZip(large));
  const struct {
    std::string item;
    std::string err;
  } failures[] = {
      {File("missing.tvx_bank") + ":1",
       "Unable to read bank file " + File("missing.tvx_bank") + ": No such file or folder\n"},
      {File("Large.tvx_bank") + ":1",
       "There was a problem with the bank archive:\ntamvex-cli: \ntamvex-cli: Program 000.tvxp: "
       "Program too large (246 bytes, max is 245)\n"},
      // The demonstration leaves location 6 of bank 1 empty.
      {File("b1.tvx_bank") + ":6", "Location 6 of " + File("b1.tvx_bank") + " is empty\n"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.item);
    r = Cli({"compose", File("new"), File("b1.tvx_bank") + ":1=9", c.item});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: " + c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(File("new.tvx_bank")));
    r = Cli({"label", c.item, "x"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: " + c.err);
  }
  // get-bank kept its programs in the library; a compose that fails makes
  // none.
  fs::remove_all(m_data);
  r = Cli({"compose", File("no folder/new"), File("b1.tvx_bank") + ":1"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: No such folder: " + File("no folder") + "\n");
  EXPECT_FALSE(fs::exists(m_data));

  // A library that cannot be made: the label is not set, and says why.
  TamvexTest::WriteBytes(m_data, "not a folder");
  r = Cli({"label", File("b1.tvx_bank") + ":1", "Kick"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: Unable to open library " +
                       (m_data / "Tamvex Manager" / "library.sqlite").string() +
                       ": Not a folder\n");
  // inspect still checks the bank, without labels.
  r = Cli({"inspect", File("b1.tvx_bank")});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "tamvex-cli: Unable to open library " +
                       (m_data / "Tamvex Manager" / "library.sqlite").string() +
                       ": Not a folder\n");
  EXPECT_EQ(TamvexTest::ReadInspect(r.out).size(), 45u);
  ExpectNoTemporaryFolder();
}

}  // namespace
