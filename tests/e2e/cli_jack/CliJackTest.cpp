#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/ZipBytes.h"
#include "support/cli/CliFixture.h"
#include "support/cli/CreationWatch.h"
#include "support/cli/InspectLines.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using TamvexTest::CliProgram;
using TamvexTest::CountUpdates;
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
  // Runs the command until check passes; again only when an xrun spoilt the
  // run. A spoilt run may have got as far as writing its file (and failed
  // after it), so a get or backup made again replaces what it left.
  Outcome CliUntil(const std::vector<std::string>& arguments,
                   const std::function<bool(const Outcome&)>& check) {
    Outcome outcome;
    bool again = false;
    m_watch.Retry([&] {
      std::vector<std::string> words = arguments;
      if (again) {
        const auto command = std::find_if(words.begin(), words.end(), [](const std::string& w) {
          return w == "get-bank" || w == "get-program" || w == "backup";
        });
        if (command != words.end()) {
          words.insert(command + 1, "--force");
        }
      }
      again = true;
      outcome = Cli(words);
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
  // Runs the command on the drum and sends it the signal once its output
  // shows cue; again when the run was spoilt by an xrun.
  Outcome InterruptAt(const std::vector<std::string>& arguments, const std::string& cue,
                      int signal = SIGINT, const std::map<std::string, std::string>& more = {}) {
    Outcome outcome;
    m_watch.Retry([&] {
      CCliProcess process;
      std::map<std::string, std::string> environment = Environment();
      for (const auto& [name, value] : more) {
        environment[name] = value;
      }
      if (!process.Start(With(arguments), environment, CCliProcess::kErrTerminal)) {
        return false;
      }
      const bool seen = process.WaitForError(
          [&](const std::string& out) { return out.find(cue) != std::string::npos; },
          milliseconds(20000));
      process.Signal(signal);
      outcome = process.Wait(milliseconds(20000));
      // A request that went again had lost its reply: the run is made anew
      // when an xrun lost it.
      return seen && outcome.exit == 128 + signal &&
             outcome.err.find(" repeated.\n") == std::string::npos;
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

// The built-in drum opens no other MIDI service: with a JACK server there
// and JACK chosen, a whole test run of --emulator brings no client of its own
// to the server (the watch has heard of everything up to the run's end).
TEST_F(CliOverJack, TheEmulatorOpensNoJackClient) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"test", "--emulator"},
        std::vector<std::string>{"test", "--emulator", "--midi-api", "jack"}}) {
    const Outcome r = Cli(arguments);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "Ready to roll\n");
  }
  ASSERT_TRUE(m_watch.Fence());
  // The test's own probe of the server ("tvx-wait-...") aside.
  std::vector<std::string> others;
  for (const std::string& name : m_watch.ClientsSeen()) {
    if (name.rfind("tvx-", 0) != 0) {
      others.push_back(name);
    }
  }
  EXPECT_EQ(others, std::vector<std::string>{});
}

// A named port that is not there fails the run at once, by name and
// reason, one line each; nothing is sent to the other port.
TEST_F(CliOverJack, APortThatDoesNotOpenFailsTheRunWithItsName) {
  ASSERT_TRUE(StartDrum({}));
  const Outcome r = Cli({"test", "--in", "tvx-nobody:out", "--out", m_drum.InName()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "tamvex-cli: MIDI input \"tvx-nobody:out\" cannot be opened: no such port\n");
  const Outcome both = Cli({"test", "--in", "tvx-nobody:out", "--out", "tvx-nobody:in"});
  EXPECT_EQ(both.exit, 1);
  EXPECT_EQ(both.err,
            "tamvex-cli: MIDI input \"tvx-nobody:out\" cannot be opened: no such port\n"
            "tamvex-cli: MIDI output \"tvx-nobody:in\" cannot be opened: no such port\n");
  EXPECT_EQ(0, m_drum.Stop());
}

// Port names come from other programs and from the settings file: a name
// that holds terminal commands (a title, a cleared screen) is shown escaped,
// as inspect shows names, by ports and in the texts that name a port.
TEST_F(CliOverJack, APortNameReachesTheTerminalEscaped) {
  const std::string client = TamvexTest::CDrumProcess::UniqueName("tvx-cli") + "\x1b]0;x\x07";
  const std::string shown = client.substr(0, client.size() - 6) + "\\x1b]0;x\\x07";
  ASSERT_TRUE(m_drum.Start({"--midi-api", "jack", "--name", client, "--latency", "200"}))
      << m_drum.GetError();
  const Outcome r = Cli({"ports"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  EXPECT_NE(r.out.find("in: " + shown + ":out\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("out: " + shown + ":in\n"), std::string::npos) << r.out;

  // The drum goes in the middle of a run.
  CCliProcess process;
  ASSERT_TRUE(process.Start(With({"get-bank", "--bank", "1", File("Gone")}), Environment(),
                            CCliProcess::kErrTerminal));
  EXPECT_TRUE(process.WaitForError(
      [](const std::string& out) {
        return out.find("Getting bank 1: program 2 of 50") != std::string::npos;
      },
      milliseconds(30000)));
  EXPECT_EQ(0, m_drum.Stop());
  const Outcome gone = process.Wait(milliseconds(20000));
  EXPECT_EQ(gone.exit, 1) << gone.err;
  EXPECT_TRUE(
      gone.err == "tamvex-cli: Get Bank failed: MIDI input \"" + shown + ":out\" is gone.\n" ||
      gone.err == "tamvex-cli: Get Bank failed: MIDI output \"" + shown + ":in\" is gone.\n")
      << gone.err;

  StorePorts("Evil\x1b[2J\\", "Tamvex\x1b]0;pwned\x07\xc2\x9b");
  const Outcome stored = Cli({"test"});
  EXPECT_EQ(stored.exit, 1);
  EXPECT_EQ(stored.err,
            "tamvex-cli: MIDI input \"Evil\\x1b[2J\\\\\" cannot be opened: no such port\n"
            "tamvex-cli: MIDI output \"Tamvex\\x1b]0;pwned\\x07\\u009b\" cannot be opened: no "
            "such port\n");
}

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
      {{"--progdump-version", "2"}, 1, "", "The OS in your drum is too old. Please upgrade.\n"},
      // A drum newer than this program: the program is the one to update.
      {{"--progdump-version", "4"},
       1,
       "",
       "The OS in your drum is newer than this manager. Please update Tamvex Manager.\n"},
      {{"--fault", "unexpected"}, 1, "", "Unable to connect to drum: Unknown error\n"},
      {{"--fault", "duplicate"}, 0, "Ready to roll\n", ""},
      {{"--fault", "bad-check"}, 0, "Ready to roll\n", "1 request was repeated.\n"},
      {{"--fault", "interrupted@1-2"}, 0, "Ready to roll\n", ""},
      {{"--active-sensing", "--clock", "--cut", "3"}, 0, "Ready to roll\n", ""},
      {{"--silent", "all"}, 1, "", "No reply from drum. Please check MIDI setup.\n"},
      // Real-time bytes are no answer: one time-out, no repeat.
      {{"--silent", "all", "--active-sensing", "--clock"},
       1,
       "",
       "No reply from drum. Please check MIDI setup.\n"},
  };
  for (const SCase& c : cases) {
    std::string knobs;
    for (const std::string& knob : c.drum) {
      knobs += knob + " ";
    }
    SCOPED_TRACE(c.drum.empty() ? "a fit drum" : knobs);
    ASSERT_TRUE(StartDrum(c.drum));
    const auto start = std::chrono::steady_clock::now();
    // Every line on stderr is a message of ours.
    const std::string err = *c.err ? std::string("tamvex-cli: ") + c.err : std::string();
    const Outcome r = CliUntil(With({"test"}),
                               [&](const Outcome& o) { return o.exit == c.exit && o.err == err; });
    EXPECT_EQ(r.exit, c.exit) << m_watch.History();
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, err);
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

// Over JACK, as on a real drum whose memory lasts: a program fetched and
// labelled is found by a word of its label with the drum's bank it was in,
// exported from the library, sent into another bank, and fetched from there
// byte for byte; the library then knows it in both banks.
TEST_F(CliOverJack, AProgramFoundInTheLibraryIsSentAndFetchedBack) {
  ASSERT_TRUE(StartDrum({}));
  const auto ok = [](const Outcome& o) { return o.exit == 0; };
  Outcome r = CliUntil(With({"get-bank", "--bank", "3", File("Kit")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  r = Cli({"label", File("Kit.tvx_bank") + ":2", "Snare crack"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string fingerprint = Lines(r.out).at(0).substr(8, 8);

  r = Cli({"library", "list", "--search", "crack"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(Lines(r.out).size(), 3u) << r.out;
  EXPECT_EQ(Lines(r.out)[0].rfind(fingerprint + "  Snare crack  ", 0), 0u) << r.out;
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("bank 3 of the drum \\(software .+\\), location 2\n")))
      << r.out;

  r = Cli({"library", "export", fingerprint, File("Snare")});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = CliUntil(With({"send-program", "--bank", "5", "--location", "9", "--no-backup",
                     File("Snare.tvx_bank")}),
               ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  r = CliUntil(With({"get-program", "--bank", "5", "--location", "9", File("Back")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  const auto kit = TamvexTest::ReadBank(File("Kit.tvx_bank"));
  const auto back = TamvexTest::ReadBank(File("Back.tvx_bank"));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back.begin()->second.data, kit.at(TamvexTest::ProgramEntryName(1)).data);
  EXPECT_EQ(back.begin()->second.extra, kit.at(TamvexTest::ProgramEntryName(1)).extra);

  r = Cli({"library", "show", fingerprint});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("bank 5 of the drum \\(software .+\\), location 9\n")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("Back\\.tvx_bank, location 9\n"))) << r.out;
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
  EXPECT_EQ(got.err, "tamvex-cli: 1 request was repeated.\n");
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
  EXPECT_EQ(sent.err, "tamvex-cli: 1 request was repeated.\n");
  ExpectNoTemporaryFolder();
}

// Every knob of a real rig at once: active sensing and the clock, replies in
// events of 7 bytes over several periods, a cut-off message before every
// reply, and in each run a reply lost, one doubled and one damaged. Send Bank
// and Get Bank of a full bank get through, with one line on the repeats.
TEST_F(CliOverJack, AFullBankGetsThroughEveryKnobOfARealRig) {
  TamvexTest::WriteBytes(File("Full.tvx_bank"), TamvexTest::FullBankFile());
  // Each run handshakes first (2 requests): Send Bank's requests are 1 to
  // 52, Get Bank's 53 to 104.
  ASSERT_TRUE(StartDrum({"--empty", "--active-sensing", "--clock", "--cut", "7", "--fault",
                         "interrupted@1-104", "--fault", "no-reply@10", "--fault", "duplicate@20",
                         "--fault", "bad-check@30", "--fault", "no-reply@60", "--fault",
                         "duplicate@70", "--fault", "bad-check@80"}));
  const unsigned before = m_watch.Xruns();
  // Again only when the server lost messages in an xrun (the drum's faults
  // then hit other requests, and the repeats are not counted).
  const auto ok = [](const Outcome& o) { return o.exit == 0; };
  const Outcome sent = CliUntil(With({"send-bank", "--bank", "4", File("Full.tvx_bank")}), ok);
  ASSERT_EQ(sent.exit, 0) << sent.err << m_watch.History();
  EXPECT_EQ(Lines(sent.out).back(), "File Full sent to Bank 4.");
  const Outcome got = CliUntil(With({"get-bank", "--bank", "4", File("Got")}), ok);
  ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  EXPECT_EQ(Lines(got.out).back(), "Bank 4 saved to file Got.");
  if (m_watch.Xruns() == before) {
    // Else the server may have lost a message too.
    EXPECT_EQ(sent.err, "tamvex-cli: 2 requests were repeated.\n");
    EXPECT_EQ(got.err, "tamvex-cli: 2 requests were repeated.\n");
  }
  const auto programs = TamvexTest::ReadBank(File("Got.tvx_bank"));
  ASSERT_EQ(programs.size(), 50u);
  for (unsigned location = 0; location < 50; ++location) {
    const auto& file = programs.at(TamvexTest::ProgramEntryName(location));
    EXPECT_EQ(file.bank, 0x43u);
    EXPECT_EQ(file.extra, TamvexTest::FullBankProgram(location).extra) << location;
    EXPECT_EQ(file.data, TamvexTest::FullBankProgram(location).data) << location;
  }
  ExpectNoTemporaryFolder();
  EXPECT_EQ(m_drum.Stop(), 0);
}

// Ctrl-C acts like the Cancel button: the request out at the drum is
// answered, the run stops before the next program, and nothing is left.
TEST_F(CliOverJack, CtrlCCancelsAtOnce) {
  ASSERT_TRUE(StartDrum({"--latency", "100"}));
  const Outcome r = InterruptAt({"get-bank", "--bank", "1", File("Cancelled")},
                                "Getting bank 1: program 6 of 50 ");
  EXPECT_EQ(r.exit, 130) << r.err << m_watch.History();
  EXPECT_EQ(r.err, "tamvex-cli: Get Bank cancelled\n");
  // One more program at most: the one that was out when Ctrl-C came.
  const size_t reports = CountUpdates(r.progress, "Getting bank 1: program ");
  EXPECT_GE(reports, 6u);
  EXPECT_LE(reports, 7u);
  EXPECT_FALSE(fs::exists(File("Cancelled.tvx_bank")));
  ExpectNoTemporaryFolder();

  // Send Bank alike.
  const Outcome got = CliUntil(With({"get-bank", "--bank", "1", File("Whole")}),
                               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  const Outcome sent = InterruptAt({"send-bank", "--bank", "8", File("Whole.tvx_bank")},
                                   "Sending bank 8: program 5 of ");
  EXPECT_EQ(sent.exit, 130) << sent.err << m_watch.History();
  // The programs go in ascending location order: what was stored is a
  // leading run, and the text says up to where, and which program was on
  // its way when the run stopped.
  EXPECT_TRUE(std::regex_match(
      sent.err, std::regex("tamvex-cli: Send Bank cancelled\\. Bank 8 now holds the file's "
                           "programs up to location [0-9]+(, perhaps also "
                           "location [0-9]+)?; the rest are as before\\.\n")))
      << sent.err;
  EXPECT_LE(CountUpdates(sent.progress, "Sending bank 8: program "), 6u);
  ExpectNoTemporaryFolder();
}

// Twenty sends with a safety copy in a zone five hours east, then one back
// in UTC (a laptop that travelled west) that Ctrl-C stops: the copy its text
// names is there and holds the bank as it was; twenty copies stay.
TEST_F(CliOverJack, TheCopyThatAStoppedSendNamesIsThereAfterTheZoneChanged) {
  Outcome r = Cli({"--emulator", "get-bank", "--bank", "3", File("Demo")});
  ASSERT_EQ(r.exit, 0) << r.err;
  std::map<std::string, std::string> east = Environment();
  east["TZ"] = "UTC-5";
  for (int i = 0; i < 20; ++i) {
    r = CCliProcess::Run(
        {"--emulator", "send-bank", "--bank", "3", File("Demo.tvx_bank"), "--backup"}, east);
    ASSERT_EQ(r.exit, 0) << r.err;
  }
  ASSERT_TRUE(StartDrum({"--latency", "100"}));
  const Outcome before = CliUntil(With({"get-bank", "--bank", "3", File("Before")}),
                                  [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(before.exit, 0) << before.err << m_watch.History();
  const Outcome sent = InterruptAt({"send-bank", "--bank", "3", File("Demo.tvx_bank"), "--backup"},
                                   "Sending bank 3: program 5 of ", SIGINT, {{"TZ", "UTC"}});
  EXPECT_EQ(sent.exit, 130) << sent.err << m_watch.History();
  std::smatch named;
  ASSERT_TRUE(std::regex_search(sent.err, named, std::regex("Its earlier programs are in '(.*)'")))
      << sent.err;
  const fs::path backups = m_data / "Tamvex Manager" / "Backups";
  const fs::path copy = backups / named[1].str();
  ASSERT_TRUE(fs::exists(copy)) << sent.err;
  const auto held = TamvexTest::ReadBank(copy);
  const auto was = TamvexTest::ReadBank(File("Before.tvx_bank"));
  ASSERT_EQ(held.size(), was.size());
  for (const auto& [entry, program] : was) {
    ASSERT_EQ(held.count(entry), 1u) << entry;
    EXPECT_EQ(held.at(entry).data, program.data) << entry;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 20);
  ExpectNoTemporaryFolder();
  EXPECT_EQ(m_drum.Stop(), 0);
}

// The drum answers one request at a time: while one tamvex-cli sends a
// bank, a second one for the same drum is refused at once with the text of
// who holds it, and sends nothing; the first one's bank arrives whole. The
// hold ends with its process, also when it is killed.
TEST_F(CliOverJack, ASecondProgramIsRefusedWhileTheFirstHoldsTheDrum) {
  ASSERT_TRUE(StartDrum({"--latency", "100"}));
  const auto ok = [](const Outcome& o) { return o.exit == 0; };
  for (const char* bank : {"2", "3"}) {
    const Outcome got =
        CliUntil(With({"get-bank", "--bank", bank, File(std::string("Bank") + bank)}), ok);
    ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  }
  const std::string holder = "MIDI input \"" + m_drum.OutName() + "\" is in use by tamvex-cli";
  Outcome first;
  m_watch.Retry([&] {
    CCliProcess process;
    if (!process.Start(With({"send-bank", "--bank", "5", File("Bank2.tvx_bank")}), Environment(),
                       CCliProcess::kErrTerminal)) {
      return false;
    }
    const bool seen = process.WaitForError(
        [](const std::string& out) {
          return out.find("Sending bank 5: program 3 of ") != std::string::npos;
        },
        milliseconds(20000));
    EXPECT_TRUE(seen) << "the first send did not get going";
    const std::string text =
        holder + " (pid " + std::to_string(process.Pid()) + "). Try again when it is done.\n";
    for (const std::vector<std::string>& second :
         {std::vector<std::string>{"send-bank", "--bank", "5", File("Bank3.tvx_bank")},
          std::vector<std::string>{"test"}}) {
      SCOPED_TRACE(second.front());
      const Outcome refused = Cli(With(second));
      EXPECT_EQ(refused.exit, 1);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, "tamvex-cli: " + text);
    }
    first = process.Wait(milliseconds(60000));
    return seen && first.exit == 0;
  });
  ASSERT_EQ(first.exit, 0) << first.err << m_watch.History();
  EXPECT_EQ(Lines(first.out).back(), "File Bank2 sent to Bank 5.");
  const Outcome after = CliUntil(With({"get-bank", "--bank", "5", File("After")}), ok);
  ASSERT_EQ(after.exit, 0) << after.err << m_watch.History();
  const auto sent = TamvexTest::ReadBank(File("Bank2.tvx_bank"));
  const auto held = TamvexTest::ReadBank(File("After.tvx_bank"));
  // Every location of the file holds its program, none the other file's.
  for (const auto& [entry, program] : sent) {
    ASSERT_EQ(held.count(entry), 1u) << entry;
    EXPECT_EQ(held.at(entry).data, program.data) << entry;
  }

  // A holder killed mid-run holds nothing any more.
  CCliProcess killed;
  ASSERT_TRUE(killed.Start(With({"send-bank", "--bank", "6", File("Bank2.tvx_bank")}),
                           Environment(), CCliProcess::kErrTerminal));
  EXPECT_TRUE(killed.WaitForError(
      [](const std::string& out) {
        return out.find("Sending bank 6: program ") != std::string::npos;
      },
      milliseconds(20000)));
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.Wait(milliseconds(20000)).exit, -1);
  const Outcome test = CliUntil(With({"test"}), ok);
  EXPECT_EQ(test.exit, 0) << test.err << m_watch.History();
  EXPECT_EQ(test.out, "Ready to roll\n");
  ExpectNoTemporaryFolder();
  EXPECT_EQ(m_drum.Stop(), 0);
}

// A request the drum never answers: Ctrl-C ends the run at once as a
// cancel, not with the time-out's failure.
TEST_F(CliOverJack, CtrlCEndsARunWhoseRequestWaitsAsACancel) {
  ASSERT_TRUE(StartDrum({"--silent", "progdump"}));
  const Outcome r =
      InterruptAt({"get-bank", "--bank", "1", File("Waiting")}, "Getting bank 1: program 1 of 50 ");
  EXPECT_EQ(r.exit, 130) << r.err << m_watch.History();
  EXPECT_EQ(r.err, "tamvex-cli: Get Bank cancelled\n");
  EXPECT_FALSE(fs::exists(File("Waiting.tvx_bank")));
  ExpectNoTemporaryFolder();
}

// The terminal closed (SIGHUP), SIGQUIT and SIGTERM stop a run as Ctrl-C
// does, each with 128 plus its number, and leave no work folder.
TEST_F(CliOverJack, EverySignalThatEndsARunCancelsItAtTheNextProgram) {
  ASSERT_TRUE(StartDrum({"--latency", "100"}));
  const Outcome got = CliUntil(With({"get-bank", "--bank", "1", File("Whole")}),
                               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  const struct {
    int signal;
    int exit;
    const char* command;
  } cases[] = {
      {SIGTERM, 143, "get-bank"},  {SIGHUP, 129, "get-bank"},  {SIGQUIT, 131, "get-bank"},
      {SIGTERM, 143, "send-bank"}, {SIGHUP, 129, "send-bank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.exit));
    const bool get = std::string(c.command) == "get-bank";
    const Outcome r = get ? InterruptAt({"get-bank", "--bank", "1", File("Stopped")},
                                        "Getting bank 1: program 6 of 50 ", c.signal)
                          : InterruptAt({"send-bank", "--bank", "8", File("Whole.tvx_bank")},
                                        "Sending bank 8: program 5 of ", c.signal);
    EXPECT_EQ(r.exit, c.exit) << r.err << m_watch.History();
    // A stopped send also says what the drum holds now.
    EXPECT_EQ(r.err.rfind(get ? "tamvex-cli: Get Bank cancelled\n"
                              : "tamvex-cli: Send Bank cancelled. Bank 8 now holds ",
                          0),
              0u)
        << r.err;
    EXPECT_LE(
        CountUpdates(r.progress, get ? "Getting bank 1: program " : "Sending bank 8: program "),
        7u);
    EXPECT_FALSE(fs::exists(File("Stopped.tvx_bank")));
    ExpectNoTemporaryFolder();
  }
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
  const fs::path backups = m_data / "Tamvex Manager" / "Backups";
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
  EXPECT_EQ(r.err, "tamvex-cli: Back Up Drum cancelled. Nothing in folder drum was changed.\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(File("drum")), fs::directory_iterator()), 1);
  EXPECT_TRUE(TamvexTest::ReadBytes(File("drum/Bank 1.tvx_bank")) == "last week's");
  ExpectNoTemporaryFolder();
}

TEST_F(CliOverJack, CtrlCDuringTheHandshakeEndsAtOnce) {
  // The drum answers the handshake's first query and never its second: once
  // its answer has gone out, the command line is in the middle of the
  // handshake, waiting in vain. Ctrl-C, and the terminal closing.
  for (const int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    Outcome r;
    std::chrono::steady_clock::duration took{};
    const bool done = m_watch.Retry([&] {
      // A fresh drum each time: its count of requests starts again.
      m_drum.Stop();
      if (!StartDrum({"--fault", "no-reply", "--fault-at", "2"}) ||
          !m_watch.Listen(m_drum.OutName())) {
        return false;
      }
      const unsigned before = m_watch.Heard();
      CCliProcess process;
      if (!process.Start(With({"get-bank", "--bank", "1", File("Never")}), Environment())) {
        return false;
      }
      const bool answered = TamvexTest::RunEventLoopUntil([&] { return m_watch.Heard() > before; },
                                                          milliseconds(10000), milliseconds(5));
      const auto start = std::chrono::steady_clock::now();
      process.Signal(signal);
      r = process.Wait(milliseconds(10000));
      took = std::chrono::steady_clock::now() - start;
      return answered && r.exit == 128 + signal;
    });
    EXPECT_TRUE(done) << r.err << m_watch.History();
    EXPECT_LT(took, milliseconds(3000));
    EXPECT_EQ(r.exit, 128 + signal);
    EXPECT_EQ(r.err, "tamvex-cli: Get Bank cancelled\n");
    ExpectNoTemporaryFolder();
  }
  m_drum.Stop();
}

// The drum stopped while a Get Bank waits for one of its programs: the run
// ends at once with the port's text, not with the reply's time-out, and
// leaves neither the bank file nor a work folder.
TEST_F(CliOverJack, ADrumThatGoesEndsTheRunAtOnce) {
  ASSERT_TRUE(StartDrum({"--latency", "200"}));
  const std::string gone[] = {"MIDI input \"" + m_drum.OutName() + "\" is gone.",
                              "MIDI output \"" + m_drum.InName() + "\" is gone."};
  CCliProcess process;
  ASSERT_TRUE(process.Start(With({"get-bank", "--bank", "1", File("Gone")}), Environment(),
                            CCliProcess::kErrTerminal));
  const bool first = process.WaitForError(
      [](const std::string& out) {
        return out.find("Getting bank 1: program 2 of 50") != std::string::npos;
      },
      milliseconds(30000));
  EXPECT_TRUE(first) << "the first program came";
  EXPECT_EQ(m_drum.Stop(), 0);
  const Outcome r = process.Wait(milliseconds(20000));
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(r.err == "tamvex-cli: Get Bank failed: " + gone[0] + "\n" ||
              r.err == "tamvex-cli: Get Bank failed: " + gone[1] + "\n")
      << r.err;
  EXPECT_EQ(r.err.find("No reply"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(File("Gone.tvx_bank")));
  ExpectNoTemporaryFolder();
}

// One program sent to one location of a drum that keeps it: every other
// location of the bank as before, the safety copy holds the old program,
// and sent back it undoes the send. An empty location gets no copy.
TEST_F(CliOverJack, SendProgramChangesOnlyItsLocation) {
  ASSERT_TRUE(StartDrum({}));
  const auto ok = [](const Outcome& o) { return o.exit == 0; };
  Outcome r = CliUntil(With({"get-bank", "--bank", "3", File("before")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  r = CliUntil(With({"get-program", "--bank", "1", "--location", "2", File("kick")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(), "Program 2 of bank 1 saved to file kick.");
  Emulator::SProgram kick;
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(0, 1, &kick));
  const auto got = TamvexTest::ReadBank(File("kick.tvx_bank"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->first, TamvexTest::ProgramEntryName(1));
  EXPECT_EQ(got.begin()->second.data, kick.data);
  EXPECT_EQ(got.begin()->second.extra, kick.extra);

  r = CliUntil(With({"send-program", "--bank", "3", "--location", "8", File("kick.tvx_bank")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(), "Program sent to bank 3, location 8.");
  r = CliUntil(With({"get-bank", "--bank", "3", File("after")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  const auto before = TamvexTest::ReadBank(File("before.tvx_bank"));
  auto expected = before;
  expected[TamvexTest::ProgramEntryName(7)] = got.begin()->second;
  const auto after = TamvexTest::ReadBank(File("after.tvx_bank"));
  ASSERT_EQ(after.size(), expected.size());
  for (const auto& [entry, program] : expected) {
    ASSERT_EQ(after.count(entry), 1u) << entry;
    EXPECT_EQ(after.at(entry).data, program.data) << entry;
    EXPECT_EQ(after.at(entry).extra, program.extra) << entry;
  }

  // The copy holds location 8 as it was.
  const fs::path backups = m_data / "Tamvex Manager" / "Backups";
  const fs::directory_iterator listing(backups);
  const std::vector<fs::path> copies(begin(listing), end(listing));
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename().string().rfind("Bank 3 location 8 before send ", 0), 0u);
  const auto copy = TamvexTest::ReadBank(copies[0]);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy.begin()->first, TamvexTest::ProgramEntryName(7));
  EXPECT_EQ(copy.begin()->second.data, before.at(TamvexTest::ProgramEntryName(7)).data);
  r = CliUntil(
      With({"send-program", "--bank", "3", "--location", "8", copies[0].string(), "--no-backup"}),
      ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  r = CliUntil(With({"get-bank", "--bank", "3", File("undone")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  const auto undone = TamvexTest::ReadBank(File("undone.tvx_bank"));
  ASSERT_EQ(undone.size(), before.size());
  for (const auto& [entry, program] : before) {
    ASSERT_EQ(undone.count(entry), 1u) << entry;
    EXPECT_EQ(undone.at(entry).data, program.data) << entry;
  }

  // Bank 8 is empty: nothing to keep, no copy.
  r = CliUntil(With({"send-program", "--bank", "8", "--location", "1", File("kick.tvx_bank")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(), "Program sent to bank 8, location 1.");
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 1);
  r = CliUntil(With({"get-program", "--bank", "8", "--location", "1", File("back")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(TamvexTest::ReadBank(File("back.tvx_bank")).begin()->second.data, kick.data);
  ExpectNoTemporaryFolder();
  EXPECT_EQ(m_drum.Stop(), 0);
}

// A signal stops get-program before its file is written and send-program
// before its program goes: exit 128 + N, no file, no work folder, the drum's
// location as it was.
TEST_F(CliOverJack, ASignalStopsASingleProgramRunWithNothingLeft) {
  ASSERT_TRUE(StartDrum({"--latency", "300"}));
  Outcome r = InterruptAt({"get-program", "--bank", "1", "--location", "2", File("Stopped")},
                          "Getting program 2 of bank 1 ");
  EXPECT_EQ(r.exit, 130) << r.err << m_watch.History();
  EXPECT_EQ(r.err, "tamvex-cli: Get Program cancelled\n");
  EXPECT_FALSE(fs::exists(File("Stopped.tvx_bank")));
  ExpectNoTemporaryFolder();

  const auto ok = [](const Outcome& o) { return o.exit == 0; };
  r = CliUntil(With({"get-program", "--bank", "1", "--location", "2", File("kick")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  r = InterruptAt({"send-program", "--bank", "2", "--location", "4", File("kick.tvx_bank")},
                  "Making a safety copy of program 4 of bank 2 ", SIGTERM);
  EXPECT_EQ(r.exit, 143) << r.err << m_watch.History();
  EXPECT_EQ(
      r.err,
      "tamvex-cli: Send Program cancelled. Nothing was sent: location 4 of bank 2 is as before.\n");
  EXPECT_EQ(CountUpdates(r.progress, "Sending program to "), 0u);
  ExpectNoTemporaryFolder();
  r = CliUntil(With({"get-program", "--bank", "2", "--location", "4", File("still")}), ok);
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  Emulator::SProgram demo;
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(1, 3, &demo));
  EXPECT_EQ(TamvexTest::ReadBank(File("still.tvx_bank")).begin()->second.data, demo.data);
  EXPECT_EQ(m_drum.Stop(), 0);
}

// The librarian's whole road on one drum that keeps what it is sent: three
// of its banks got, a new bank composed of them and labelled, sent into a
// fourth bank and got back, program for program, with its labels.
TEST_F(CliOverJack, ANewBankOfThreeBanksSentWholeAndGotBack) {
  ASSERT_TRUE(StartDrum({}));
  for (const char* bank : {"1", "2", "3"}) {
    const Outcome r = CliUntil(With({"get-bank", "--bank", bank, File(std::string("b") + bank)}),
                               [](const Outcome& o) { return o.exit == 0; });
    ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  }
  Outcome r = Cli({"compose", "--bank", "4", File("new"), File("b1.tvx_bank") + ":2=1",
                   File("b2.tvx_bank") + ":3=6", File("b3.tvx_bank") + ":1=16"});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = Cli({"label", File("new.tvx_bank") + ":6", "Tom low"});
  ASSERT_EQ(r.exit, 0) << r.err;

  r = CliUntil(With({"send-bank", "--bank", "4", File("new.tvx_bank")}),
               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();
  EXPECT_EQ(Lines(r.out).back(), "File new sent to Bank 4.");
  r = CliUntil(With({"get-bank", "--bank", "4", File("back")}),
               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(r.exit, 0) << r.err << m_watch.History();

  r = Cli({"inspect", File("back.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto lines = TamvexTest::ReadInspect(r.out);
  // The three programs where they were sent, with the label; every other
  // location as bank 4 held it.
  for (unsigned location = 0; location < 50; ++location) {
    SCOPED_TRACE(location);
    std::string fingerprint = TamvexTest::DemoFingerprint(3, location);
    std::string label;
    if (location == 0) {
      fingerprint = TamvexTest::DemoFingerprint(0, 1);
    } else if (location == 5) {
      fingerprint = TamvexTest::DemoFingerprint(1, 2);
      label = "Tom low";
    } else if (location == 15) {
      fingerprint = TamvexTest::DemoFingerprint(2, 0);
    }
    if (fingerprint == "no program") {
      EXPECT_EQ(lines.count(static_cast<int>(location)), 0u);
      continue;
    }
    ASSERT_EQ(lines.count(static_cast<int>(location)), 1u);
    EXPECT_EQ(lines.at(static_cast<int>(location)).fingerprint, fingerprint);
    EXPECT_EQ(lines.at(static_cast<int>(location)).label, label);
  }
  EXPECT_EQ(m_drum.Stop(), 0);
}

// Every command that writes, stopped by each signal while it has something
// in the making: at a program of its run, and as a bank file (the target or
// a safety copy) is being packed beside its place. Nothing of ours stays
// behind, a target that was there is whole (the old one after a stop, the
// new one when the run ended before the signal was seen), and every safety
// copy is a whole bank.
TEST_F(CliOverJack, ASignalAtAnyMomentLeavesNothingBehind) {
  ASSERT_TRUE(StartDrum({"--latency", "5"}));
  const Outcome got = CliUntil(With({"get-bank", "--bank", "1", File("Whole")}),
                               [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(got.exit, 0) << got.err << m_watch.History();
  const fs::path copies = m_scratch.Path() / "copies";
  const fs::path backups = m_data / "Tamvex Manager" / "Backups";
  const fs::path folder = m_scratch.Path() / "drum";
  fs::create_directories(copies);
  fs::create_directories(backups);
  const Outcome saved =
      CliUntil(With({"backup", folder.string()}), [](const Outcome& o) { return o.exit == 0; });
  ASSERT_EQ(saved.exit, 0) << saved.err << m_watch.History();
  // What get-bank and get-program are to replace, as it was.
  const fs::path old = File("Old.tvx_bank");
  fs::copy_file(File("Whole.tvx_bank"), old);
  const auto bytes = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string target = File("Target.tvx_bank");
  const struct {
    std::vector<std::string> arguments;
    std::string progress;  // a line of the run's middle
    fs::path packing;      // where a bank file is packed
    fs::path replaced;     // the file it replaces, if any
  } commands[] = {
      {{"get-bank", "--bank", "1", "--force", target},
       "Getting bank 1: program 3 of ",
       m_files,
       target},
      {{"get-program", "--bank", "1", "--location", "1", "--force", target},
       "Getting program 1 of bank 1 ",
       m_files,
       target},
      {{"send-bank", "--bank", "2", "--backup-dir", copies.string(), File("Whole.tvx_bank")},
       "Sending bank 2: program 3 of ",
       copies,
       {}},
      {{"send-program", "--bank", "2", "--location", "1", "--backup-dir", copies.string(),
        File("Whole.tvx_bank")},
       "Sending program to bank 2",
       copies,
       {}},
      {{"backup", "--force", folder.string()},
       "Backing up bank 2 of 8: program 3 of ",
       folder,
       folder / "Bank 1.tvx_bank"},
      {{"restore", folder.string()}, "Restoring bank 1: program 3 of ", backups, {}},
  };
  for (const auto& command : commands) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const bool atPacking : {false, true}) {
        SCOPED_TRACE(command.arguments.front() + ", signal " + std::to_string(signal) +
                     (atPacking ? ", packing" : ", mid-run"));
        if (!command.replaced.empty()) {
          fs::copy_file(old, command.replaced, fs::copy_options::overwrite_existing);
        }
        const std::string previous =
            command.replaced.empty() ? std::string() : bytes(command.replaced);
        Outcome r;
        m_watch.Retry([&] {
          TamvexTest::CCreationWatch watch({command.packing});
          CCliProcess process;
          if (!watch.IsOk() ||
              !process.Start(With(command.arguments), Environment(), CCliProcess::kErrTerminal)) {
            return false;
          }
          bool cue = false;
          if (atPacking) {
            cue = watch.WaitFor(
                [](const fs::path&, const std::string& name) {
                  return name.rfind(".tamvex-bank-", 0) == 0;
                },
                milliseconds(60000));
          } else {
            cue = process.WaitForError(
                [&](const std::string& out) {
                  return out.find(command.progress) != std::string::npos;
                },
                milliseconds(60000));
          }
          process.Signal(signal);
          r = process.Wait(milliseconds(60000));
          return cue && (r.exit == 0 || r.exit == 128 + signal) &&
                 r.err.find(" repeated.\n") == std::string::npos;
        });
        EXPECT_TRUE(r.exit == 0 || r.exit == 128 + signal) << r.exit << r.err << m_watch.History();
        // A run stopped in its middle is one the signal ended.
        if (!atPacking) {
          EXPECT_EQ(r.exit, 128 + signal) << r.err;
        }
        if (!command.replaced.empty()) {
          if (r.exit == 0) {
            EXPECT_FALSE(TamvexTest::ReadBank(command.replaced).empty());
          } else {
            EXPECT_EQ(bytes(command.replaced), previous);
          }
        }
        ExpectNoTemporaryFolder();
        for (const fs::path& place : {m_files, copies, backups, folder}) {
          for (const auto& entry : fs::recursive_directory_iterator(place)) {
            EXPECT_NE(entry.path().filename().string().rfind(".tamvex-bank-", 0), 0u)
                << entry.path();
            if (entry.is_regular_file() && entry.path().extension() == ".tvx_bank") {
              EXPECT_FALSE(TamvexTest::ReadBank(entry.path()).empty()) << entry.path();
            }
          }
        }
      }
    }
  }
  // The folder a backup made for itself goes with a stopped run.
  const fs::path made = m_scratch.Path() / "new drum";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const Outcome r =
        InterruptAt({"backup", made.string()}, "Backing up bank 1 of 8: program 3 of ", signal);
    EXPECT_EQ(r.exit, 128 + signal) << r.err << m_watch.History();
    EXPECT_FALSE(fs::exists(made));
    ExpectNoTemporaryFolder();
  }
}

}  // namespace
