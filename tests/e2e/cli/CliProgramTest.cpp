#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/config.h>

#include "CliProcess.h"
#include "cli/ConfigStore.h"
#include "emulator/Memory.h"
#include "ivra/midi/StreamSpec.h"
#include "support/DrumProcess.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using Outcome = TamvexTest::CCliProcess::SOutcome;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

size_t CountStartingWith(const std::string& text, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& line : Lines(text)) {
    count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  }
  return count;
}

// tamvex-cli run as a program, with a temporary folder, a configuration
// folder and a home of its own, on the built-in MIDI service unless a test
// says otherwise.
class CliProgram : public ::testing::Test {
protected:
  CliProgram() {
    fs::create_directories(m_tmp);
    fs::create_directories(m_config);
    fs::create_directories(m_files);
  }

  std::map<std::string, std::string> Environment() const {
    return {{"TMPDIR", m_tmp.string()},
            {"XDG_CONFIG_HOME", m_config.string()},
            {"HOME", m_scratch.Path().string()},
            {"TAMVEX_MIDI_API", m_api}};
  }
  Outcome Cli(const std::vector<std::string>& arguments, milliseconds limit = milliseconds(30000)) {
    return CCliProcess::Run(arguments, Environment(), limit);
  }
  std::string File(const std::string& name) const { return (m_files / name).string(); }
  // The stored port pair, as the application stores it.
  void StorePorts(const char* in, const char* out) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    {
      const std::unique_ptr<wxFileConfig> store = Cli::OpenConfigStore();
      wxConfigBase* previous = wxConfigBase::Set(store.get());
      Ivra::MIDI::CStreamSpec(in, out, 8, 2048).ConfigWrite();
      wxConfigBase::Set(previous);
      ASSERT_TRUE(store->Flush());
    }
    if (old) {
      ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(fs::exists(m_config / "Tamvex Manager.conf"));
  }
  // Neither the work folder of a transfer nor the run's own folder is left.
  void ExpectNoTemporaryFolder() {
    EXPECT_TRUE(fs::is_empty(m_tmp)) << fs::begin(fs::directory_iterator(m_tmp))->path();
  }

  TamvexTest::CScratchDir m_scratch;
  fs::path m_tmp = m_scratch.Path() / "tmp";
  fs::path m_config = m_scratch.Path() / "config";
  fs::path m_files = m_scratch.Path() / "files";
  std::string m_api = "builtin";
};

TEST_F(CliProgram, HelpVersionAndUsageErrors) {
  Outcome r = Cli({"--help"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out.compare(0, 30, "Usage: tamvex-cli COMMAND [OPT"), 0);
  r = Cli({"--version"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "tamvex-cli 1.0.0\n");

  const std::vector<std::vector<std::string>> wrong = {
      {}, {"dance"}, {"get-bank", "--bank", "9", "b"}, {"get-bank", "b"}, {"test", "--emulator", "--in", "x"}};
  for (const auto& arguments : wrong) {
    r = Cli(arguments);
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Try 'tamvex-cli --help'."), std::string::npos) << r.err;
  }
}

TEST_F(CliProgram, PortsListsEveryDevice) {
  const Outcome r = Cli({"ports"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "in: Tamvex Emulator\nout: Tamvex Emulator\n");
}

TEST_F(CliProgram, TestHandshakesWithTheNamedOrTheStoredPorts) {
  Outcome r = Cli({"test", "--emulator"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Ready to roll\n");
  EXPECT_EQ(r.err, "");

  // Nothing stored yet: no usable port.
  r = Cli({"test"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("Please select MIDI ports to get started\n"), std::string::npos) << r.err;

  StorePorts("Tamvex Emulator", "Tamvex Emulator");
  r = Cli({"test"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Ready to roll\n");

  // A stored choice can be overridden one direction at a time.
  StorePorts("<Disabled>", "Tamvex Emulator");
  r = Cli({"test", "--in", "Tamvex Emulator"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "Ready to roll\n");
  ExpectNoTemporaryFolder();
}

// What "done" means for the command line: Get Bank, then Send Bank and
// Inspect of that file, on a clean machine.
TEST_F(CliProgram, GetBankSendBankAndInspectOfTheSameFile) {
  Outcome r = Cli({"--emulator", "get-bank", "--bank", "1", File("b")});
  EXPECT_EQ(r.exit, 0) << r.err;
  ASSERT_FALSE(Lines(r.out).empty());
  EXPECT_EQ(Lines(r.out).back(), "Bank 1 saved to file b.");
  EXPECT_EQ(CountStartingWith(r.out, "Getting bank... "), 52u);
  EXPECT_EQ(Lines(r.out)[1], "Getting bank... 1%");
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
      std::snprintf(line, sizeof line, "Program %03u.tvxp\tlocation %u\tbank 0x40\textra %u\tsize %zu\tOK",
                    location, location + 1, program.extra, program.data.size());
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
  EXPECT_EQ(r.err, "\"Live.tvx_bank\" already exists. Give --force to replace it.\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(TamvexTest::ReadBytes(File("Live.tvx_bank")), "the old bank");

  r = Cli({"get-bank", "--emulator", "--bank", "3", File("Live.tvx_bank"), "--force"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Bank 3 saved to file Live.");
  EXPECT_FALSE(TamvexTest::ReadBank(File("Live.tvx_bank")).empty());
}

TEST_F(CliProgram, GetBankNamesTheFileByTheSaveDialogsRule) {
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
  EXPECT_EQ(r.err, "Get Bank failed: Bank does not contain any files\n");
  EXPECT_FALSE(fs::exists(File("Empty.tvx_bank")));
  ExpectNoTemporaryFolder();

  TamvexTest::WriteBytes(File("notes.txt"), "not a bank");
  r = Cli({"send-bank", "--emulator", "--bank", "1", File("notes.txt")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Bank archive seems corrupt\n");
  ExpectNoTemporaryFolder();

  r = Cli({"send-bank", "--emulator", "--bank", "1", File("missing.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "No such file: " + File("missing.tvx_bank") + "\n");

  std::vector<TamvexTest::SZipEntry> entries;
  for (int i = 0; i < 51; ++i) {
    entries.push_back(TamvexTest::StoredEntry("p" + std::to_string(i) + ".tvxp",
                                              TamvexTest::ProgramFileBytes(0x40, i % 50, 0, {})));
  }
  TamvexTest::WriteBytes(File("Many.tvx_bank"), TamvexTest::BuildZip(entries));
  r = Cli({"send-bank", "--emulator", "--bank", "1", File("Many.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Bank archive contains too many files (51, max is 50)\n");
  r = Cli({"inspect", File("Many.tvx_bank")});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(Lines(r.out).size(), 51u);
  ExpectNoTemporaryFolder();
}

TEST_F(CliProgram, AProgressBarOnATerminal) {
  CCliProcess process;
  ASSERT_TRUE(process.Start({"get-bank", "--emulator", "--bank", "1", File("b")}, Environment(), true));
  const Outcome r = process.Wait(milliseconds(30000));
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\rGetting bank... [------------------------------]   0%"), std::string::npos);
  EXPECT_NE(r.out.find("\rGetting bank... [##############################] 100%\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Bank 1 saved to file b."), std::string::npos);
  EXPECT_EQ(CountStartingWith(r.out, "Getting bank... "), 0u);
}

// tamvex-drum on JACK: what the built-in drum cannot be made to do from
// outside the command line's process.
class CliOverJack : public CliProgram {
protected:
  void SetUp() override {
    TAMVEX_REQUIRE_JACK();
    ASSERT_TRUE(m_watch.IsOk());
    m_api = "jack";
  }
  // Runs the command line until its outcome passes the check, again only
  // when the server lost messages in an xrun.
  Outcome CliUntil(const std::vector<std::string>& arguments, const std::function<bool(const Outcome&)>& check) {
    Outcome outcome;
    m_watch.Retry([&] {
      outcome = Cli(arguments);
      return check(outcome);
    });
    return outcome;
  }
  bool StartDrum(std::vector<std::string> options) {
    options.insert(options.begin(), {"--midi-api", "jack", "--name", TamvexTest::CDrumProcess::UniqueName("tvx-cli")});
    if (!m_drum.Start(options)) {
      ADD_FAILURE() << m_drum.GetError();
      return false;
    }
    return true;
  }
  std::vector<std::string> Ports() const { return {"--in", m_drum.OutName(), "--out", m_drum.InName()}; }
  // Runs the command on the drum and sends it SIGINT once its output shows
  // cue; again when the run was spoilt by an xrun.
  Outcome InterruptAt(const std::vector<std::string>& arguments, const std::string& cue) {
    Outcome outcome;
    m_watch.Retry([&] {
      CCliProcess process;
      if (!process.Start(With(arguments), Environment())) {
        return false;
      }
      const bool seen = process.WaitForOutput(
          [&](const std::string& out) { return out.find(cue) != std::string::npos; }, milliseconds(20000));
      process.Signal(SIGINT);
      outcome = process.Wait(milliseconds(20000));
      return seen && outcome.exit == 130;
    });
    return outcome;
  }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    const std::vector<std::string> ports = Ports();
    arguments.insert(arguments.end(), ports.begin(), ports.end());
    return arguments;
  }

  TamvexTest::CJackWatch m_watch;
  TamvexTest::CDrumProcess m_drum;
};

TEST_F(CliOverJack, TheHandshakesOutcomes) {
  struct SCase {
    std::vector<std::string> drum;
    int exit;
    const char* out;
    const char* err;
  };
  const SCase cases[] = {
      {{}, 0, "Ready to roll\n", ""},
      {{"--no-progdump"}, 1, "", "The OS in your drum is too old. Please upgrade.\n"},
      {{"--progdump-version", "4"}, 1, "", "The OS in your drum is too old. Please upgrade.\n"},
      {{"--fault", "unexpected"}, 1, "", "Unable to connect to drum: Unknown error\n"},
      {{"--silent", "all"}, 1, "", "No reply from drum. Please check MIDI setup.\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.drum.empty() ? "a fit drum" : c.drum[0]);
    ASSERT_TRUE(StartDrum(c.drum));
    const auto start = std::chrono::steady_clock::now();
    const Outcome r =
        CliUntil(With({"test"}), [&](const Outcome& o) { return o.exit == c.exit && o.err == c.err; });
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (c.exit != 0 && std::string(c.err).find("No reply") != std::string::npos) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(5000));
    }
    EXPECT_EQ(m_drum.Stop(), 0);
  }
}

TEST_F(CliOverJack, GetBankFromTheStoredJackPorts) {
  ASSERT_TRUE(StartDrum({}));
  StorePorts(m_drum.OutName().c_str(), m_drum.InName().c_str());
  const Outcome r = CliUntil({"get-bank", "--bank", "2", File("Jack")}, [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Bank 2 saved to file Jack.");
  const auto programs = TamvexTest::ReadBank(File("Jack.tvx_bank"));
  for (const auto& [name, file] : programs) {
    Emulator::SProgram expected;
    ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(1, static_cast<unsigned>(file.program), &expected)) << name;
    EXPECT_EQ(file.data, expected.data) << name;
  }
  ExpectNoTemporaryFolder();
}

// Ctrl-C acts like the Cancel button: the request out at the drum is
// answered, the run stops before the next program, and nothing is left.
TEST_F(CliOverJack, CtrlCCancelsAtTheNextProgram) {
  ASSERT_TRUE(StartDrum({"--latency", "100"}));
  const Outcome r = InterruptAt({"get-bank", "--bank", "1", File("Cancelled")}, "Getting bank... 9%\n");
  EXPECT_EQ(r.exit, 130);
  EXPECT_EQ(r.err, "Get Bank cancelled\n");
  // One more program at most: the one that was out when Ctrl-C came.
  const size_t reports = CountStartingWith(r.out, "Getting bank... ");
  EXPECT_GE(reports, 6u);
  EXPECT_LE(reports, 7u);
  EXPECT_FALSE(fs::exists(File("Cancelled.tvx_bank")));
  ExpectNoTemporaryFolder();

  // Send Bank alike.
  const Outcome got =
      CliUntil(With({"get-bank", "--bank", "1", File("Whole")}), [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(got.exit, 0) << got.err;
  const Outcome sent = InterruptAt({"send-bank", "--bank", "8", File("Whole.tvx_bank")}, "Sending bank... 8%\n");
  EXPECT_EQ(sent.exit, 130);
  EXPECT_EQ(sent.err, "Send Bank cancelled\n");
  EXPECT_LE(CountStartingWith(sent.out, "Sending bank... "), 6u);
  ExpectNoTemporaryFolder();
}

TEST_F(CliOverJack, CtrlCDuringTheHandshakeEndsAtOnce) {
  ASSERT_TRUE(StartDrum({"--silent", "all"}));
  CCliProcess process;
  ASSERT_TRUE(process.Start(With({"get-bank", "--bank", "1", File("Never")}), Environment()));
  // Once its ports are connected it handshakes (and waits in vain).
  const auto connected = std::chrono::steady_clock::now() + milliseconds(10000);
  while (!m_watch.IsConnected(m_drum.InName()) && std::chrono::steady_clock::now() < connected) {
    ::usleep(20000);
  }
  ASSERT_TRUE(m_watch.IsConnected(m_drum.InName()));
  ::usleep(200000);
  const auto start = std::chrono::steady_clock::now();
  process.Signal(SIGINT);
  const Outcome r = process.Wait(milliseconds(10000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));
  EXPECT_EQ(r.exit, 130);
  EXPECT_EQ(r.err, "Get Bank cancelled\n");
  ExpectNoTemporaryFolder();
}

}  // namespace
