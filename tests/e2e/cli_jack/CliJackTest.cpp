#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/DrumProcess.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/ZipBytes.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using TamvexTest::CliProgram;
using TamvexTest::CountStartingWith;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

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
  Outcome CliUntil(const std::vector<std::string>& arguments,
                   const std::function<bool(const Outcome&)>& check) {
    Outcome outcome;
    m_watch.Retry([&] {
      outcome = Cli(arguments);
      return check(outcome);
    });
    return outcome;
  }
  bool StartDrum(std::vector<std::string> options) {
    options.insert(options.begin(), {"--midi-api", "jack", "--name",
                                     TamvexTest::CDrumProcess::UniqueName("tvx-cli")});
    if (!m_drum.Start(options)) {
      ADD_FAILURE() << m_drum.GetError();
      return false;
    }
    return true;
  }
  std::vector<std::string> Ports() const {
    return {"--in", m_drum.OutName(), "--out", m_drum.InName()};
  }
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
          [&](const std::string& out) { return out.find(cue) != std::string::npos; },
          milliseconds(20000));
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
      {{"--fault", "duplicate"}, 0, "Ready to roll\n", ""},
      {{"--fault", "bad-check"}, 0, "Ready to roll\n", "1 request was repeated.\n"},
      {{"--silent", "all"}, 1, "", "No reply from drum. Please check MIDI setup.\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.drum.empty() ? "a fit drum" : c.drum.back());
    ASSERT_TRUE(StartDrum(c.drum));
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = CliUntil(
        With({"test"}), [&](const Outcome& o) { return o.exit == c.exit && o.err == c.err; });
    EXPECT_EQ(r.exit, c.exit) << m_watch.History();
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
  const Outcome r = CliUntil({"get-bank", "--bank", "2", File("Jack")},
                             [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(), "Bank 2 saved to file Jack.");
  const auto programs = TamvexTest::ReadBank(File("Jack.tvx_bank"));
  for (const auto& [name, file] : programs) {
    Emulator::SProgram expected;
    ASSERT_TRUE(
        Emulator::CMemory::MakeDemoProgram(1, static_cast<unsigned>(file.program), &expected))
        << name;
    EXPECT_EQ(file.data, expected.data) << name;
  }
  ExpectNoTemporaryFolder();
}

// A reply lost on the way (after the time-out, the real one) or damaged:
// the request goes again, the run succeeds, and the repeat is told on a line
// of its own.
TEST_F(CliOverJack, ARunGetsOverALostOrDamagedReply) {
  ASSERT_TRUE(StartDrum({"--fault", "no-reply", "--fault-at", "8"}));
  const Outcome got = CliUntil(With({"get-bank", "--bank", "3", File("Lost")}),
                               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  EXPECT_EQ(Lines(got.out).back(), "Bank 3 saved to file Lost.");
  EXPECT_EQ(got.err, "1 request was repeated.\n");
  const auto programs = TamvexTest::ReadBank(File("Lost.tvx_bank"));
  size_t held = 0;
  for (unsigned location = 0; location < 50; ++location) {
    Emulator::SProgram expected;
    if (Emulator::CMemory::MakeDemoProgram(2, location, &expected)) {
      ++held;
      char name[32];
      std::snprintf(name, sizeof name, "Program %03u.tvxp", location);
      ASSERT_EQ(programs.count(name), 1u) << name;
      EXPECT_EQ(programs.at(name).data, expected.data) << name;
    }
  }
  EXPECT_EQ(programs.size(), held);
  EXPECT_EQ(m_drum.Stop(), 0);

  ASSERT_TRUE(StartDrum({"--fault", "bad-check", "--fault-at", "12"}));
  const Outcome sent = CliUntil(With({"send-bank", "--bank", "5", File("Lost.tvx_bank")}),
                                [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(sent.exit, 0) << sent.err << m_watch.History();
  EXPECT_EQ(Lines(sent.out).back(), "File Lost sent to Bank 5.");
  EXPECT_EQ(sent.err, "1 request was repeated.\n");
  ExpectNoTemporaryFolder();
}

// Ctrl-C acts like the Cancel button: the request out at the drum is
// answered, the run stops before the next program, and nothing is left.
TEST_F(CliOverJack, CtrlCCancelsAtTheNextProgram) {
  ASSERT_TRUE(StartDrum({"--latency", "100"}));
  const Outcome r =
      InterruptAt({"get-bank", "--bank", "1", File("Cancelled")}, "Getting bank... 9%\n");
  EXPECT_EQ(r.exit, 130) << r.err << m_watch.History();
  EXPECT_EQ(r.err, "Get Bank cancelled\n");
  // One more program at most: the one that was out when Ctrl-C came.
  const size_t reports = CountStartingWith(r.out, "Getting bank... ");
  EXPECT_GE(reports, 6u);
  EXPECT_LE(reports, 7u);
  EXPECT_FALSE(fs::exists(File("Cancelled.tvx_bank")));
  ExpectNoTemporaryFolder();

  // Send Bank alike.
  const Outcome got = CliUntil(With({"get-bank", "--bank", "1", File("Whole")}),
                               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  const Outcome sent =
      InterruptAt({"send-bank", "--bank", "8", File("Whole.tvx_bank")}, "Sending bank... 8%\n");
  EXPECT_EQ(sent.exit, 130) << sent.err << m_watch.History();
  // The programs go in ascending location order: what was stored is a
  // leading run, and the text says up to where.
  EXPECT_TRUE(
      std::regex_match(sent.err, std::regex("Send Bank cancelled\\. Bank 8 now holds the file's "
                                            "programs up to location [0-9]+; the rest are as "
                                            "before\\.\n")))
      << sent.err;
  EXPECT_LE(CountStartingWith(sent.out, "Sending bank... "), 6u);
  ExpectNoTemporaryFolder();
}

// The whole drum backed up, a bank changed, restored: the drum holds again
// what the backup holds, as a second backup shows.
TEST_F(CliOverJack, BackupAndRestoreOfTheWholeDrumRoundTrip) {
  ASSERT_TRUE(StartDrum({}));
  const auto run = [&](const std::vector<std::string>& arguments) {
    Outcome outcome;
    m_watch.Retry([&] {
      outcome = Cli(With(arguments), milliseconds(120000));
      return outcome.exit == 0;
    });
    return outcome;
  };
  Outcome r = run({"backup", File("before")});
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 backed up into folder before. Bank 8 is empty: no file for it.");

  // Every program of bank 2 replaced by another.
  std::vector<TamvexTest::SZipEntry> entries;
  for (unsigned location = 0; location < 50; ++location) {
    Emulator::SProgram demo;
    if (Emulator::CMemory::MakeDemoProgram(1, location, &demo)) {
      std::reverse(demo.data.begin(), demo.data.end());
      char name[32];
      std::snprintf(name, sizeof name, "Program %03u.tvxp", location);
      entries.push_back(TamvexTest::StoredEntry(
          name, TamvexTest::ProgramFileBytes(0x41, static_cast<int32_t>(location), demo.extra ^ 1u,
                                             demo.data)));
    }
  }
  TamvexTest::WriteBytes(File("Other.tvx_bank"), TamvexTest::BuildZip(entries));
  r = run({"send-bank", "--bank", "2", File("Other.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();

  r = run({"restore", File("before")});
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 restored from folder before. Bank 8 had no file there and is as "
            "before.");
  r = run({"backup", File("after")});
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  for (int bank = 1; bank <= 8; ++bank) {
    const std::string name = "Bank " + std::to_string(bank) + ".tvx_bank";
    SCOPED_TRACE(name);
    ASSERT_EQ(fs::exists(File("before/" + name)), fs::exists(File("after/" + name)));
    const auto before = TamvexTest::ReadBank(File("before/" + name));
    const auto after = TamvexTest::ReadBank(File("after/" + name));
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [entry, program] : before) {
      ASSERT_EQ(after.count(entry), 1u) << entry;
      EXPECT_EQ(after.at(entry).data, program.data) << entry;
      EXPECT_EQ(after.at(entry).extra, program.extra) << entry;
    }
  }
  // The safety copy of bank 2 holds the programs the restore replaced.
  const fs::path backups = m_scratch.Path() / ".local" / "share" / "Tamvex Manager" / "Backups";
  size_t copies = 0;
  for (const auto& entry : fs::directory_iterator(backups)) {
    ++copies;
    if (entry.path().filename().string().rfind("Bank 2 before send ", 0) == 0) {
      EXPECT_EQ(TamvexTest::ReadBank(entry.path()).size(), entries.size());
      EXPECT_EQ(TamvexTest::ReadBank(entry.path()).begin()->second.data,
                TamvexTest::ParseProgramFile(entries.front().data).data);
    }
  }
  EXPECT_EQ(copies, 7u);
  EXPECT_EQ(m_drum.Stop(), 0);
  ExpectNoTemporaryFolder();
}

// Ctrl-C stops a backup before its next program; the folder stays as it was.
TEST_F(CliOverJack, CtrlCStopsABackupAndChangesNothingInItsFolder) {
  ASSERT_TRUE(StartDrum({"--latency", "20"}));
  fs::create_directories(File("drum"));
  TamvexTest::WriteBytes(File("drum/Bank 1.tvx_bank"), "last week's");
  const Outcome r =
      InterruptAt({"backup", File("drum"), "--force"}, "Backing up bank 2 of 8: program 3 of 50");
  EXPECT_EQ(r.exit, 130) << r.err << m_watch.History();
  EXPECT_EQ(r.err, "Back Up Drum cancelled. Nothing in folder drum was changed.\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(File("drum")), fs::directory_iterator()), 1);
  EXPECT_TRUE(TamvexTest::ReadBytes(File("drum/Bank 1.tvx_bank")) == "last week's");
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
