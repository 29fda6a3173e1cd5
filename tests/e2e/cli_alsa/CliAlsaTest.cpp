// Transfers through tamvex-cli over the kernel's ALSA sequencer, alike with
// the drum on the sequencer and behind the rawmidi cable.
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
#include "support/cli/AlsaCliFixture.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CliProgram;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;
using TamvexTest::CliOverAlsa;
using TamvexTest::ERig;

// Every TEST_P body below runs once per ERig value, and its expectations make no distinction
// between rigs, so a result that depends on the path to the drum fails under one rig's name only.
class CliOnEachRig : public CliOverAlsa, public ::testing::WithParamInterface<ERig> {};

TEST_P(CliOnEachRig, HandshakeGetBankAndSendBankRoundTrip) {
  ASSERT_TRUE(StartDrum(GetParam(), {}));
  Outcome r = Run({"test"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Ready to roll\n");

  r = Run({"get-bank", "--bank", "2", File("two")});
  // ASSERT rather than EXPECT, because the lines below take back() of the output and read the
  // saved file, which means nothing after a failed run.
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out).back(), "Bank 2 saved to file two.");
  // The command line counts banks from 1 and the demo helper from 0, so bank 2 is index 1 here.
  ExpectDemoBank(File("two.tvx_bank"), 1);

  // Bank 2 into the empty bank 8, and back out of it.
  r = Run({"send-bank", "--bank", "8", File("two.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "File two sent to Bank 8.");
  r = Run({"get-bank", "--bank", "8", File("eight")});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Still index 1: bank 8 must now hold what bank 2 held.
  ExpectDemoBank(File("eight.tvx_bank"), 1);
  ExpectNoTemporaryFolder();
}

TEST_P(CliOnEachRig, SingleProgramsGoBothWays) {
  ASSERT_TRUE(StartDrum(GetParam(), {}));
  Outcome r = Run({"get-program", "--bank", "1", "--location", "2", File("kick")});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(Lines(r.out).back(), "Program 2 of bank 1 saved to file kick.");
  Emulator::SProgram kick;
  // Bank 1, location 2 on the command line is (0, 1) here. The call returns false for a location
  // the demo leaves empty, hence the check before kick is used.
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(0, 1, &kick));
  const auto got = TamvexTest::ReadBank(File("kick.tvx_bank"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.begin()->second.data, kick.data);

  // The program came from location 2, so --location decides where it lands, not the place it was
  // fetched from. Bank 8 starts empty, so what is read back can only be this send's.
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
  // Every program of bank 2 replaced by another at its location.
  std::vector<TamvexTest::SZipEntry> entries;
  // Locations without a demo program get no entry. A program sent there would outlast the restore,
  // which empties no location, and would turn up in the second backup.
  for (unsigned location = 0; location < 50; ++location) {
    Emulator::SProgram demo;
    if (Emulator::CMemory::MakeDemoProgram(1, location, &demo)) {
      // The data is reversed and, below, the lowest bit of extra is flipped, so each entry differs
      // from the program that the restore must bring back.
      std::reverse(demo.data.begin(), demo.data.end());
      entries.push_back(TamvexTest::StoredEntry(
          TamvexTest::ProgramEntryName(location),
          TamvexTest::ProgramFileBytes(0x41, static_cast<int32_t>(location), demo.extra ^ 1u,
                                       demo.data)));
    }
  }
  TamvexTest::WriteBytes(File("Other.tvx_bank"), TamvexTest::BuildZip(entries));
  r = Run({"send-bank", "--bank", "2", File("Other.tvx_bank")});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = Run({"restore", File("before"), "--no-backup"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The text counts locations from 1: bank 2's 11, 22, 33 and 44 are indices 10, 21, 32 and 43,
  // where the loop above added no entry.
  EXPECT_EQ(Lines(r.out).back(),
            "Banks 1 to 7 restored from folder before. Bank 8 had no file there and is as "
            "before. A restore empties no location, so the drum keeps what it holds at the "
            "locations that a file has no program for: bank 1 at locations 6, 17, 28, 39 and 50; "
            "bank 2 at locations 11, 22, 33 and 44; bank 3 at locations 5, 16, 27, 38 and 49; "
            "bank 4 at locations 10, 21, 32 and 43; bank 5 at locations 4, 15, 26, 37 and 48; "
            "bank 6 at locations 9, 20, 31 and 42; bank 7 at locations 3, 14, 25, 36 and 47.");
  r = Run({"backup", File("after")});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (unsigned bank = 1; bank <= 7; ++bank) {
    SCOPED_TRACE(bank);
    // Compared with the generated demo programs rather than with the first backup's files, so an
    // error made alike in both backups still shows.
    ExpectDemoBank(File("after/Bank " + std::to_string(bank) + ".tvx_bank"), bank - 1);
  }
  EXPECT_FALSE(fs::exists(File("after/Bank 8.tvx_bank")));
  ExpectNoTemporaryFolder();
}

INSTANTIATE_TEST_SUITE_P(Alsa, CliOnEachRig, ::testing::Values(ERig::kSequencer, ERig::kCable),
                         [](const ::testing::TestParamInfo<ERig>& info) {
                           // Test names must be unique within the suite, so a third ERig value
                           // needs a name of its own here: it would otherwise also become
                           // "Sequencer".
                           return std::string(info.param == ERig::kCable ? "Cable" : "Sequencer");
                         });

}  // namespace
