#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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
  EXPECT_TRUE(std::regex_match(sent.err,
                               std::regex("Send Bank cancelled\\. Bank 8 now holds the file's "
                                          "programs up to location [0-9]+; the rest are as "
                                          "before\\.\n")))
      << sent.err;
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
