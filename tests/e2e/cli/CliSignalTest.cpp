// compose and label stopped by a signal at the moments they have something
// in the making: nothing of theirs stays, and what was there before is
// whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "support/cli/CliFixture.h"
#include "support/cli/CreationWatch.h"
#include "support/cli/InspectLines.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using TamvexTest::CCreationWatch;
using TamvexTest::CliProgram;
using Outcome = TamvexTest::CCliProcess::SOutcome;

// What a bank file holds, entry by entry, as one comparable text; empty when
// it does not unpack.
std::string Content(const fs::path& bank) {
  std::string text;
  for (const auto& [name, program] : TamvexTest::ReadBank(bank)) {
    text += name + "|" + std::to_string(program.bank) + "|" + std::to_string(program.program) +
            "|" + std::to_string(program.extra) + "|" +
            std::string(program.data.begin(), program.data.end()) + "\n";
  }
  return text;
}

// Where a signal is sent: once the command has made the n-th entry in
// (folder) whose name begins with prefix.
struct SCue {
  const char* what;
  fs::path folder;
  std::string prefix;
  int count;
};

class CliSignal : public CliProgram {
protected:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  static constexpr int kSources = 7;

  void SetUp() override {
    // Seven sources (the demonstration's bank 8 is empty), so that compose
    // has a work folder in use for a while.
    for (int bank = 1; bank <= kSources; ++bank) {
      const Outcome r =
          Cli({"--emulator", "get-bank", "--bank", std::to_string(bank), Source(bank)});
      ASSERT_EQ(r.exit, 0) << r.err;
    }
  }
  std::string Source(int bank) const { return File("Bank " + std::to_string(bank)); }
  fs::path Library() const { return m_data / "Tamvex Manager"; }

  // Runs the command, signals it at the cue and collects its outcome; the
  // cue may come only after the command has done its work.
  Outcome SignalAt(const std::vector<std::string>& arguments, const SCue& cue, int signal) {
    CCreationWatch watch({m_runtime, m_files, Library()});
    EXPECT_TRUE(watch.IsOk());
    CCliProcess process;
    if (!process.Start(arguments, Environment())) {
      ADD_FAILURE() << "tamvex-cli did not start";
      return {};
    }
    int seen = 0;
    EXPECT_TRUE(watch.WaitFor(
        [&](const fs::path& folder, const std::string& name) {
          return folder == cue.folder && name.rfind(cue.prefix, 0) == 0 && ++seen == cue.count;
        },
        milliseconds(30000)))
        << cue.what;
    process.Signal(signal);
    return process.Wait(milliseconds(30000));
  }

  // Nothing of a run is left: no work folder, no temporary file beside a
  // bank file, no journal beside the library.
  void ExpectNothingLeft() {
    ExpectNoTemporaryFolder();
    for (const fs::path& folder : {m_files, Library()}) {
      if (!fs::is_directory(folder)) {
        continue;
      }
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind(".tamvex-bank-", 0), 0u) << entry.path();
        EXPECT_EQ(name.find("-journal"), std::string::npos) << entry.path();
      }
    }
  }
};

// OUT was there before (--force): a stopped compose leaves it as it was, a
// compose that ended before the signal was seen leaves the whole new one.
TEST_F(CliSignal, ComposeLeavesTheOldOutOrTheWholeNewOne) {
  std::vector<std::map<int, TamvexTest::SInspected>> taken;
  for (int bank = 1; bank <= kSources; ++bank) {
    taken.push_back(TamvexTest::ReadInspect(Cli({"inspect", Source(bank) + ".tvx_bank"}).out));
  }
  // Every location from another source, where one of them holds a program
  // there (the demonstration leaves some locations empty).
  std::vector<std::string> arguments = {"compose", "--force", File("Out")};
  for (int location = 1; location <= 50; ++location) {
    for (int bank = 1; bank <= kSources; ++bank) {
      const int from = (location + bank) % kSources + 1;
      if (taken[from - 1].count(location - 1) > 0) {
        arguments.push_back(Source(from) + ".tvx_bank:" + std::to_string(location));
        break;
      }
    }
  }
  std::vector<std::string> reference = arguments;
  reference[2] = File("Reference");
  ASSERT_EQ(Cli(reference).exit, 0);
  const std::string composed = Content(File("Reference.tvx_bank"));
  fs::copy_file(Source(1) + ".tvx_bank", File("Out.tvx_bank"));
  const std::string before = Content(File("Out.tvx_bank"));
  ASSERT_NE(before, composed);

  const SCue cues[] = {
      {"reading the first source", m_runtime, ".bank_in_progress-", 1},
      {"writing the programs", m_runtime, ".bank_in_progress-", kSources + 1},
      {"packing beside OUT", m_files, ".tamvex-bank-", 1},
  };
  for (const SCue& cue : cues) {
    for (const int signal : kSignals) {
      SCOPED_TRACE(std::string(cue.what) + ", signal " + std::to_string(signal));
      const Outcome r = SignalAt(arguments, cue, signal);
      if (r.exit == 0) {
        EXPECT_EQ(Content(File("Out.tvx_bank")), composed);
        fs::copy_file(Source(1) + ".tvx_bank", File("Out.tvx_bank"),
                      fs::copy_options::overwrite_existing);
      } else {
        EXPECT_EQ(r.exit, 128 + signal) << r.err;
        EXPECT_EQ(r.err, "tamvex-cli: Compose cancelled\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Content(File("Out.tvx_bank")), before);
      }
      ExpectNothingLeft();
    }
  }
}

// A new OUT: a stopped compose makes none.
TEST_F(CliSignal, ComposeStoppedMakesNoNewOut) {
  for (const int signal : kSignals) {
    SCOPED_TRACE(signal);
    const Outcome r =
        SignalAt({"compose", File("New"), Source(1) + ".tvx_bank:1", Source(2) + ".tvx_bank:2"},
                 {"packing beside OUT", m_files, ".tamvex-bank-", 1}, signal);
    if (r.exit == 0) {
      EXPECT_FALSE(Content(File("New.tvx_bank")).empty());
      fs::remove(File("New.tvx_bank"));
    } else {
      EXPECT_EQ(r.exit, 128 + signal) << r.err;
      EXPECT_FALSE(fs::exists(File("New.tvx_bank")));
    }
    ExpectNothingLeft();
  }
}

// label's change is one transaction: a signal before its commit rolls it
// back; either way the library reads whole afterwards, for inspect too.
TEST_F(CliSignal, LabelSetsTheNewLabelOrLeavesTheOld) {
  const std::string bank = Source(1) + ".tvx_bank";
  ASSERT_EQ(Cli({"label", bank + ":1", "Old"}).exit, 0);
  const SCue cues[] = {
      {"reading the bank", m_runtime, ".bank_in_progress-", 1},
      {"writing the library", Library(), "library.sqlite-journal", 1},
  };
  for (const SCue& cue : cues) {
    for (const int signal : kSignals) {
      SCOPED_TRACE(std::string(cue.what) + ", signal " + std::to_string(signal));
      const Outcome r = SignalAt({"label", bank + ":1", "New"}, cue, signal);
      const Outcome shown = Cli({"inspect", bank});
      EXPECT_EQ(shown.exit, 0);
      EXPECT_EQ(shown.err, "");
      const auto lines = TamvexTest::ReadInspect(shown.out);
      ASSERT_EQ(lines.count(0), 1u) << shown.out;
      if (r.exit == 0) {
        EXPECT_EQ(lines.at(0).label, "New");
        ASSERT_EQ(Cli({"label", bank + ":1", "Old"}).exit, 0);
      } else {
        EXPECT_EQ(r.exit, 128 + signal) << r.err;
        EXPECT_EQ(r.err, "tamvex-cli: Label cancelled\n");
        EXPECT_EQ(lines.at(0).label, "Old");
      }
      ExpectNothingLeft();
    }
  }
}

}  // namespace
