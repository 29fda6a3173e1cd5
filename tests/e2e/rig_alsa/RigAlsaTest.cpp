// What a real rig does to the drum's replies over the rawmidi cable, through
// tamvex-cli on the kernel's ALSA sequencer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/cli/AlsaCliFixture.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"

namespace {

using TamvexTest::CliOverAlsa;
using TamvexTest::ERig;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

class RigOnEachSide : public CliOverAlsa, public ::testing::WithParamInterface<ERig> {};

// What a real rig does to the drum's replies: pieces of 256 bytes (on the
// cable the drum writes them so, and the kernel makes its own events of
// them), the clock and active sensing between them, and the faults of a
// cable or a merger. A Get Bank gets the whole bank through each, and tells
// the repeats it needed.
TEST_P(RigOnEachSide, GetBankGetsThroughWhatARealRigDoes) {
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
      {{"--fault", "no-reply@8"}, "tamvex-cli: 1 request was repeated.\n"},
      {{"--fault", "bad-check@8"}, "tamvex-cli: 1 request was repeated.\n"},
      {{"--fault", "bad-manufacturer@8"}, "tamvex-cli: 1 request was repeated.\n"},
      {{"--fault", "duplicate@8"}, ""},
      {{"--fault", "interrupted@1-60"}, ""},
      {{"--cut", "256", "--clock", "--active-sensing", "--fault", "interrupted@1-60", "--fault",
        "no-reply@10", "--fault", "duplicate@20", "--fault", "bad-check@30"},
       "tamvex-cli: 2 requests were repeated.\n"},
  };
  for (const SCase& c : cases) {
    std::string knobs;
    for (const std::string& knob : c.drum) {
      knobs += knob + " ";
    }
    SCOPED_TRACE(knobs);
    ASSERT_TRUE(StartDrum(GetParam(), c.drum));
    const Outcome r = Run({"get-bank", "--bank", "3", "--force", File("rig")});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Lines(r.out).back(), "Bank 3 saved to file rig.");
    ExpectDemoBank(File("rig.tvx_bank"), 2);
  }
  ExpectNoTemporaryFolder();
}

INSTANTIATE_TEST_SUITE_P(Alsa, RigOnEachSide, ::testing::Values(ERig::kSequencer, ERig::kCable),
                         [](const ::testing::TestParamInfo<ERig>& info) {
                           return std::string(info.param == ERig::kCable ? "Cable" : "Sequencer");
                         });

TEST_F(CliOverAlsa, TheHandshakesOutcomesOnTheCable) {
  struct SCase {
    std::vector<std::string> drum;
    int exit;
    const char* out;
    const char* err;
  };
  const SCase cases[] = {
      {{"--no-progdump"}, 1, "", "tamvex-cli: The OS in your drum is too old. Please upgrade.\n"},
      {{"--fault", "unexpected"}, 1, "", "tamvex-cli: Unable to connect to drum: Unknown error\n"},
      {{"--fault", "bad-check"}, 0, "Ready to roll\n", "tamvex-cli: 1 request was repeated.\n"},
      {{"--silent", "all", "--active-sensing", "--clock"},
       1,
       "",
       "tamvex-cli: No reply from drum. Please check MIDI setup.\n"},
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
  EXPECT_EQ(sent.err, "tamvex-cli: 2 requests were repeated.\n");
  const Outcome got = Run({"get-bank", "--bank", "4", File("Got")});
  ASSERT_EQ(got.exit, 0) << got.err;
  EXPECT_EQ(got.err, "tamvex-cli: 1 request was repeated.\n");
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
