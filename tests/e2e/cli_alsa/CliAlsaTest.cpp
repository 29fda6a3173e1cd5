// tamvex-cli over the kernel's ALSA sequencer: the drum as a client of the
// sequencer (tamvex-drum --midi-api alsa), and the drum behind a rawmidi
// cable (tamvex-drum --rawmidi), whose replies reach us through the kernel's
// byte-to-event encoder as they do from a USB MIDI interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/DrumProcess.h"
#include "support/MIDIServices.h"
#include "support/ZipBytes.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CliProgram;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

enum class ERig {
  kSequencer,  // the drum's own ports on the sequencer
  kCable,      // the drum behind snd-virmidi's first rawmidi device
};

// The first virtual card's first device, and its sequencer port.
const char* const kDevice = "/dev/snd/midiC0D0";
const char* const kCablePort = "Virtual Raw MIDI 0-0:VirMIDI 0-0";

class CliOverAlsa : public CliProgram {
protected:
  void SetUp() override {
    TAMVEX_REQUIRE_ALSA();
    m_api = "alsa";
  }
  void TearDown() override { m_drum.Stop(); }

  bool StartDrum(ERig rig, std::vector<std::string> options) {
    m_drum.Stop();
    if (rig == ERig::kCable) {
      options.insert(options.begin(), {"--rawmidi", kDevice});
    } else {
      options.insert(options.begin(), {"--midi-api", "alsa", "--name",
                                       TamvexTest::CDrumProcess::UniqueName("tvx-alsa")});
    }
    m_rig = rig;
    if (!m_drum.Start(options)) {
      ADD_FAILURE() << m_drum.GetError();
      return false;
    }
    return true;
  }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    const bool cable = m_rig == ERig::kCable;
    const std::vector<std::string> ports = {"--in", cable ? kCablePort : m_drum.OutName(),
                                            "--out", cable ? kCablePort : m_drum.InName()};
    arguments.insert(arguments.end(), ports.begin(), ports.end());
    return arguments;
  }
  Outcome Run(const std::vector<std::string>& arguments) {
    return Cli(With(arguments), milliseconds(180000));
  }
  // Bank `bank` (1 to 8) of the file holds the demonstration programs of
  // demoBank (0 to 7), and nothing else.
  void ExpectDemoBank(const std::string& file, unsigned demoBank) {
    const auto programs = TamvexTest::ReadBank(file);
    size_t held = 0;
    for (unsigned location = 0; location < 50; ++location) {
      Emulator::SProgram expected;
      if (!Emulator::CMemory::MakeDemoProgram(demoBank, location, &expected)) {
        continue;
      }
      ++held;
      const std::string name = TamvexTest::ProgramEntryName(location);
      ASSERT_EQ(programs.count(name), 1u) << name;
      EXPECT_EQ(programs.at(name).data, expected.data) << name;
      EXPECT_EQ(programs.at(name).extra, expected.extra) << name;
    }
    EXPECT_EQ(programs.size(), held);
  }

  TamvexTest::CDrumProcess m_drum;
  ERig m_rig = ERig::kSequencer;
};

class CliOnEachRig : public CliOverAlsa, public ::testing::WithParamInterface<ERig> {};

TEST_P(CliOnEachRig, HandshakeGetBankAndSendBankRoundTrip) {
  ASSERT_TRUE(StartDrum(GetParam(), {}));
  Outcome r = Run({"test"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Ready to roll\n");

  r = Run({"get-bank", "--bank", "2", File("two")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out).back(), "Bank 2 saved to file two.");
  ExpectDemoBank(File("two.tvx_bank"), 1);

  // Bank 2 into the empty bank 8, and back out of it.
  r = Run({"send-bank", "--bank", "8", File("two.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "File two sent to Bank 8.");
  r = Run({"get-bank", "--bank", "8", File("eight")});
  ASSERT_EQ(r.exit, 0) << r.err;
  ExpectDemoBank(File("eight.tvx_bank"), 1);
  ExpectNoTemporaryFolder();
}

TEST_P(CliOnEachRig, SingleProgramsGoBothWays) {
  ASSERT_TRUE(StartDrum(GetParam(), {}));
  Outcome r = Run({"get-program", "--bank", "1", "--location", "2", File("kick")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Program 2 of bank 1 saved to file kick.");
  Emulator::SProgram kick;
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(0, 1, &kick));
  const auto got = TamvexTest::ReadBank(File("kick.tvx_bank"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->second.data, kick.data);

  r = Run({"send-program", "--bank", "8", "--location", "9", File("kick.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Program sent to bank 8, location 9.");
  r = Run({"get-program", "--bank", "8", "--location", "9", File("back")});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto back = TamvexTest::ReadBank(File("back.tvx_bank"));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back.begin()->second.data, kick.data);
  EXPECT_EQ(back.begin()->second.extra, kick.extra);
  ExpectNoTemporaryFolder();
}

// The whole drum backed up, a bank changed, restored: a second backup
// holds again what the first does.
TEST_P(CliOnEachRig, BackupAndRestoreRoundTrip) {
  ASSERT_TRUE(StartDrum(GetParam(), {}));
  Outcome r = Run({"backup", File("before")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 backed up into folder before. Bank 8 is empty: no file for it.");
  // Bank 3 holds a program at every location: the restore replaces them all.
  r = Run({"send-bank", "--bank", "3", File("before/Bank 2.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = Run({"restore", File("before"), "--no-backup"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 restored from folder before. Bank 8 had no file there and is as "
            "before.");
  r = Run({"backup", File("after")});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (unsigned bank = 1; bank <= 7; ++bank) {
    SCOPED_TRACE(bank);
    ExpectDemoBank(File("after/Bank " + std::to_string(bank) + ".tvx_bank"), bank - 1);
  }
  EXPECT_FALSE(fs::exists(File("after/Bank 8.tvx_bank")));
  ExpectNoTemporaryFolder();
}

INSTANTIATE_TEST_SUITE_P(Alsa, CliOnEachRig, ::testing::Values(ERig::kSequencer, ERig::kCable),
                         [](const ::testing::TestParamInfo<ERig>& info) {
                           return std::string(info.param == ERig::kCable ? "Cable" : "Sequencer");
                         });

// What a real rig does to the drum's replies, on the cable: the kernel's
// pieces of 256 bytes, the clock and active sensing between them, and the
// faults of a cable or a merger. A Get Bank gets the whole bank through
// each, and tells the repeats it needed.
TEST_F(CliOverAlsa, GetBankGetsThroughWhatARealRigDoes) {
  struct SCase {
    std::vector<std::string> drum;
    const char* err;
  };
  // Each run handshakes first (2 requests): the bank's requests are 3 on.
  const SCase cases[] = {
      {{"--cut", "256"}, ""},
      {{"--clock"}, ""},
      {{"--active-sensing"}, ""},
      {{"--cut", "256", "--clock", "--active-sensing"}, ""},
      {{"--fault", "no-reply@8"}, "1 request was repeated.\n"},
      {{"--fault", "bad-check@8"}, "1 request was repeated.\n"},
      {{"--fault", "bad-manufacturer@8"}, "1 request was repeated.\n"},
      {{"--fault", "duplicate@8"}, ""},
      {{"--fault", "interrupted@1-60"}, ""},
      {{"--cut", "256", "--clock", "--active-sensing", "--fault", "interrupted@1-60", "--fault",
        "no-reply@10", "--fault", "duplicate@20", "--fault", "bad-check@30"},
       "2 requests were repeated.\n"},
  };
  for (const SCase& c : cases) {
    std::string knobs;
    for (const std::string& knob : c.drum) {
      knobs += knob + " ";
    }
    SCOPED_TRACE(knobs);
    ASSERT_TRUE(StartDrum(ERig::kCable, c.drum));
    const Outcome r = Run({"get-bank", "--bank", "3", "--force", File("rig")});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Lines(r.out).back(), "Bank 3 saved to file rig.");
    ExpectDemoBank(File("rig.tvx_bank"), 2);
  }
  ExpectNoTemporaryFolder();
}

TEST_F(CliOverAlsa, TheHandshakesOutcomesOnTheCable) {
  struct SCase {
    std::vector<std::string> drum;
    int exit;
    const char* out;
    const char* err;
  };
  const SCase cases[] = {
      {{"--no-progdump"}, 1, "", "The OS in your drum is too old. Please upgrade.\n"},
      {{"--fault", "unexpected"}, 1, "", "Unable to connect to drum: Unknown error\n"},
      {{"--fault", "bad-check"}, 0, "Ready to roll\n", "1 request was repeated.\n"},
      {{"--silent", "all", "--active-sensing", "--clock"},
       1,
       "",
       "No reply from drum. Please check MIDI setup.\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.drum.front());
    ASSERT_TRUE(StartDrum(ERig::kCable, c.drum));
    const Outcome r = Run({"test"});
    EXPECT_EQ(r.exit, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A full bank (50 programs) both ways over the cable with every knob of a
// real rig at once.
TEST_F(CliOverAlsa, AFullBankGetsThroughTheCableWithEveryKnob) {
  TamvexTest::WriteBytes(File("Full.tvx_bank"), TamvexTest::FullBankFile());
  // Send Bank's requests are 1 to 52, Get Bank's 53 to 104.
  ASSERT_TRUE(StartDrum(ERig::kCable,
                        {"--empty", "--active-sensing", "--clock", "--cut", "256", "--fault",
                         "interrupted@1-104", "--fault", "no-reply@10", "--fault", "bad-check@30",
                         "--fault", "no-reply@60", "--fault", "duplicate@70"}));
  const Outcome sent = Run({"send-bank", "--bank", "4", File("Full.tvx_bank")});
  ASSERT_EQ(sent.exit, 0) << sent.err;
  EXPECT_EQ(Lines(sent.out).back(), "File Full sent to Bank 4.");
  EXPECT_EQ(sent.err, "2 requests were repeated.\n");
  const Outcome got = Run({"get-bank", "--bank", "4", File("Got")});
  ASSERT_EQ(got.exit, 0) << got.err;
  EXPECT_EQ(got.err, "1 request was repeated.\n");
  const auto programs = TamvexTest::ReadBank(File("Got.tvx_bank"));
  ASSERT_EQ(programs.size(), 50u);
  for (unsigned location = 0; location < 50; ++location) {
    const auto& file = programs.at(TamvexTest::ProgramEntryName(location));
    EXPECT_EQ(file.extra, TamvexTest::FullBankProgram(location).extra) << location;
    EXPECT_EQ(file.data, TamvexTest::FullBankProgram(location).data) << location;
  }
  ExpectNoTemporaryFolder();
}

}  // namespace
