// The runs that keep the drum's programs from being lost, against the
// emulated drum: the safety copy before a send, the order of a send and what
// a stopped one says it left, and the backup and restore of the whole drum.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Drum.h"
#include "emulator/Memory.h"
#include "ivra/filesystem/TempDir.h"
#include "support/ConsoleEventLoop.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/ManagerFixture.h"
#include "support/transfer/RecordingProgress.h"
#include "support/transfer/TransferFixture.h"
#include "transfer/BankCheck.h"
#include "transfer/Manager.h"
#include "transfer/SafetyCopies.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::MakeProgram;
using TamvexTest::ProgramEntryName;
using TamvexTest::ToWx;

using Memory = TamvexTest::DrumMemory;

// A program unlike MakeProgram's for the same place.
Emulator::SProgram OtherProgram(unsigned bank, unsigned location) {
  return MakeProgram(bank + 8, location + 3);
}

class DrumRuns : public TamvexTest::CManagerFixture {
protected:
  void EmptyBank(unsigned bank) {
    for (unsigned location = 0; location < 50; ++location) {
      Drum().EraseProgram(bank, location);
    }
  }
  Memory Whole() {
    Memory memory;
    for (unsigned bank = 0; bank < 8; ++bank) {
      const Memory one = BankOf(bank);
      memory.insert(memory.end(), one.begin(), one.end());
    }
    return memory;
  }
  // A bank file of OtherProgram's for the given locations, its entries in
  // the order given.
  fs::path WriteBank(const std::string& name, const std::vector<unsigned>& locations,
                     unsigned bank = 0) {
    std::vector<TamvexTest::SZipEntry> entries;
    for (unsigned location : locations) {
      entries.push_back(ProgramEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                     OtherProgram(bank, location), 0x40 | bank));
    }
    return CManagerFixture::WriteBank(name, entries);
  }
  // The files in a folder, by name.
  static std::vector<std::string> Names(const fs::path& folder) {
    return TamvexTest::FileNames(folder);
  }
  // Whether the programs of a bank file are exactly the bank as memory holds
  // it: one program file per occupied location, nothing for an empty one.
  static void ExpectBankFileHolds(const fs::path& file, unsigned bank, const Memory& memory) {
    SCOPED_TRACE(file.filename().string());
    const auto programs = TamvexTest::ReadBank(file);
    size_t occupied = 0;
    for (unsigned location = 0; location < 50; ++location) {
      const auto& held = memory[location];
      const auto found = programs.find(ProgramEntryName(location));
      ASSERT_EQ(found != programs.end(), held.has_value()) << location;
      if (!held) {
        continue;
      }
      ++occupied;
      EXPECT_TRUE(found->second.valid) << location;
      EXPECT_EQ(found->second.bank, 0x40u | bank) << location;
      EXPECT_EQ(found->second.program, static_cast<int32_t>(location));
      EXPECT_EQ(found->second.extra, held->extra) << location;
      EXPECT_EQ(found->second.data, held->data) << location;
    }
    EXPECT_EQ(programs.size(), occupied);
    // And the program's own check would send it back whole.
    CTempDir work;
    CBankCheck check;
    EXPECT_TRUE(check.Check(ToWx(file), work.GetDir())) << check.GetErrorString();
  }
  // The one safety copy of a bank (1-based, as named) in the backups folder.
  fs::path OnlyCopyOf(unsigned shownBank) {
    const std::regex name("Bank " + std::to_string(shownBank) +
                          " before send \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.tvx_bank");
    std::vector<fs::path> found;
    for (const std::string& file : Names(m_backups)) {
      if (std::regex_match(file, name)) {
        found.push_back(m_backups / file);
      }
    }
    EXPECT_EQ(found.size(), 1u) << "copies of bank " << shownBank;
    return found.empty() ? fs::path() : found[0];
  }
  size_t CountStatus(const std::string& text) const {
    return static_cast<size_t>(
        std::count(m_progress.m_status.begin(), m_progress.m_status.end(), text));
  }
  // The steps of a run, shown beside its status ("Backing up bank 3 of 8:
  // program 17 of 50").
  size_t CountStep(const std::string& text) const {
    return static_cast<size_t>(
        std::count(m_progress.m_progressTexts.begin(), m_progress.m_progressTexts.end(), text));
  }
  // A run that ended with a failure: its text on the status line and in an
  // error box, no work folder left.
  void ExpectFailedRun(const std::string& caption, const std::string& text) {
    EXPECT_EQ(m_progress.LastStatus(), text);
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, caption);
    EXPECT_EQ(m_progress.m_dialogs[0].message, text);
    EXPECT_EQ(m_progress.m_ready, 1);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
  // The end of a whole drum's run: its text on the status line and, as the
  // summary, in an information box.
  void ExpectSummary(const std::string& caption) {
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, caption);
    EXPECT_EQ(m_progress.m_dialogs[0].message, m_progress.LastStatus());
    EXPECT_EQ(m_progress.m_dialogs[0].mode, IProgress::kDlgInfo);
  }
  // Refused before anything was asked of the drum.
  void ExpectRefused(const std::string& caption, const std::string& text) {
    EXPECT_EQ(m_progress.LastStatus(), text);
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, caption);
    EXPECT_EQ(m_progress.m_dialogs[0].message, text);
    EXPECT_EQ(m_progress.m_busy, 0);
    EXPECT_EQ(Drum().GetRequestCount(), 0u);
  }
};

TEST_F(DrumRuns, TheSafetyCopyHoldsTheBankAsTheDrumHadItBeforeTheSend) {
  FillBank(3, {2, 17, 49});
  const Memory before = BankOf(3);
  const fs::path bank = WriteBank("Live.tvx_bank", {0, 1, 2, 3, 30});
  m_manager->BankDownload(ToWx(bank), 3, ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());

  // The text says where the copy went.
  ASSERT_EQ(Names(m_backups).size(), 1u);
  EXPECT_EQ(m_progress.LastStatus(), "File Live sent to Bank 4. Its earlier programs are in '" +
                                         Names(m_backups).front() + "'.");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  // One progress over the copy and the send: 50 fetches, the copy, 5 sends.
  EXPECT_EQ(m_progress.m_progress.size(), 57u);
  EXPECT_EQ(CountStep("Making a safety copy of bank 4: program 1 of 50"), 1u);
  EXPECT_EQ(CountStep("Making a safety copy of bank 4: program 50 of 50"), 1u);
  EXPECT_EQ(CountStatus("Sending bank..."), 1u);
  EXPECT_EQ(CountStep("Sending bank 4: program 1 of 5"), 1u);
  EXPECT_EQ(Drum().GetRequestCount(), 55u);

  const fs::path copy = OnlyCopyOf(4);
  ExpectBankFileHolds(copy, 3, before);
  // The folders the program makes for its copies are the user's alone.
  EXPECT_EQ(fs::status(m_backups).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(m_backups.parent_path()).permissions(), fs::perms::owner_all);
  // The send itself went as without a copy: the file's programs in their
  // places, every other location as it was.
  Memory expected = before;
  for (unsigned location : {0u, 1u, 2u, 3u, 30u}) {
    expected[location] = OtherProgram(0, location);
  }
  EXPECT_TRUE(BankOf(3) == expected);
  EXPECT_TRUE(m_temp.WorkFolders().empty());

  // Undo: the copy sent back gives the bank as it was, but for the location
  // that was empty before and is not in the copy.
  m_progress = TamvexTest::CRecordingProgress();
  m_manager->BankDownload(ToWx(copy), 3);
  ASSERT_TRUE(RunToEnd());
  expected = before;
  expected[2] = OtherProgram(0, 2);
  EXPECT_TRUE(BankOf(3) == expected);
}

TEST_F(DrumRuns, AnEmptyBankHasNothingToLoseAndGetsNoCopy) {
  EmptyBank(5);
  const fs::path bank = WriteBank("Live.tvx_bank", {4, 8});
  m_manager->BankDownload(ToWx(bank), 5, ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "File Live sent to Bank 6. It held no programs before.");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_TRUE(Names(m_backups).empty());
  EXPECT_EQ(Drum().GetProgram(5, 4), OtherProgram(0, 4));
  EXPECT_EQ(Drum().GetProgram(5, 8), OtherProgram(0, 8));
}

// Whatever keeps the copy from being made, nothing of the file reaches the
// drum, and the text says why.
TEST_F(DrumRuns, ASafetyCopyThatFailsSendsNothing) {
  const fs::path file = m_scratch.Path() / "a file";
  TamvexTest::WriteBytes(file, "in the way");
  struct SCase {
    const char* name;
    fs::path backups;
    std::function<void(Emulator::SSettings&)> drum;
    // Called with the number of progress reports so far.
    std::function<void(size_t)> meanwhile;
    bool refusedAtOnce;
    std::string text;
  };
  const fs::path gone = m_scratch.Path() / "gone";
  const std::vector<SCase> cases = {
      {"the backups folder cannot be made", file / "Backups", nullptr, nullptr, true,
       "Send Bank failed: Unable to create folder " + (file / "Backups").string() +
           ": Not a folder. Nothing was sent: bank 3 is as before."},
      {"the drum stops answering during the copy", m_backups,
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kNoReply;
         s.faultAt = 12;
         s.faultCount = 3;
       },
       nullptr, false,
       "Send Bank failed: No reply from drum. Nothing was sent: bank 3 is as before."},
      {"the drum refuses a fetch during the copy", m_backups,
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kAckCode;
         s.faultAt = 20;
         s.faultAckCode = 5;
       },
       nullptr, false, "Send Bank failed: Read error. Nothing was sent: bank 3 is as before."},
      {"the backups folder is gone when the copy is written", gone, nullptr,
       [&](size_t reports) {
         if (reports == 10) {
           fs::remove_all(gone);
           TamvexTest::WriteBytes(gone, "not a folder any more");
         }
       },
       false,
       "Send Bank failed: Unable to write to folder " + gone.string() +
           ": Not a folder. Nothing was sent: bank 3 is as before."},
  };
  const fs::path bank = WriteBank("Live.tvx_bank", {0, 1, 2});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillBank(2);
    const Memory before = BankOf(2);
    Drum().Configure(Emulator::SSettings());
    if (c.drum) {
      Configure(c.drum);
    }
    Drum().ResetRequestCount();
    m_progress = TamvexTest::CRecordingProgress();
    m_progress.m_cancelWhen = [&](size_t reports) {
      if (c.meanwhile) {
        c.meanwhile(reports);
      }
      return false;
    };
    m_manager->BankDownload(ToWx(bank), 2, ToWx(c.backups));
    if (c.refusedAtOnce) {
      ExpectRefused("Send Bank", c.text);
    } else {
      ASSERT_TRUE(RunToEnd());
      ExpectFailedRun("Send Bank", c.text);
      // Only fetches went to the drum: at most 50 requests, and their
      // repeats.
      EXPECT_LE(Drum().GetRequestCount(), 52u);
    }
    EXPECT_TRUE(BankOf(2) == before);
    fs::remove_all(gone);
  }
}

TEST_F(DrumRuns, CancelDuringTheCopySendsNothing) {
  FillBank(1);
  const Memory before = BankOf(1);
  m_progress.m_cancelWhen = [](size_t reports) { return reports == 30; };
  m_manager->BankDownload(ToWx(WriteBank("Live.tvx_bank", {0, 1})), 1, ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Send Bank cancelled. Nothing was sent: bank 2 is as before.");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_TRUE(BankOf(1) == before);
  EXPECT_TRUE(Names(m_backups).empty());
  EXPECT_EQ(Drum().GetRequestCount(), 29u);
}

// Programs go in ascending location order whatever the archive's order, so
// a send stopped part-way has replaced a leading run of the file's
// locations, and its text says which and where the copy is.
TEST_F(DrumRuns, AStoppedSendHasReplacedALeadingRunAndSaysSo) {
  const std::vector<unsigned> scrambled = {40, 3, 22, 0, 14, 9, 31, 5};
  const fs::path bank = WriteBank("Mixed.tvx_bank", scrambled);
  struct SCase {
    const char* name;
    bool copy;
    size_t cancelAt;  // progress report that asks for it
    std::vector<unsigned> replaced;
    std::string text;  // "{copy}" for the copy's name
  };
  const SCase cases[] = {
      {"with a copy, after four programs",
       true,
       51 + 1 + 4,
       {0, 3, 5, 9},
       "Send Bank cancelled. Bank 4 now holds the file's programs up to location 10; the rest "
       "are as before. Its earlier programs are in '{copy}'."},
      {"without a copy, after six programs",
       false,
       7,
       {0, 3, 5, 9, 14, 22},
       "Send Bank cancelled. Bank 4 now holds the file's programs up to location 23; the rest "
       "are as before."},
      {"without a copy, before the first program",
       false,
       1,
       {},
       "Send Bank cancelled. Nothing was sent: bank 4 is as before."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillBank(3);
    const Memory before = BankOf(3);
    fs::remove_all(m_backups);
    m_progress = TamvexTest::CRecordingProgress();
    m_progress.m_cancelWhen = [&](size_t reports) { return reports == c.cancelAt; };
    m_manager->BankDownload(ToWx(bank), 3, c.copy ? ToWx(m_backups) : wxString());
    ASSERT_TRUE(RunToEnd());
    Memory expected = before;
    for (unsigned location : c.replaced) {
      expected[location] = OtherProgram(0, location);
    }
    EXPECT_TRUE(BankOf(3) == expected);
    std::string text = c.text;
    if (c.copy) {
      const fs::path copy = OnlyCopyOf(4);
      ExpectBankFileHolds(copy, 3, before);
      text.replace(text.find("{copy}"), 6, copy.filename().string());
    }
    EXPECT_EQ(m_progress.LastStatus(), text);
    EXPECT_TRUE(m_progress.m_dialogs.empty());
  }
}

TEST_F(DrumRuns, ACopyNeverReplacesAnEarlierOneAndOnlyTheLastTwentyOfTheBankStay) {
  fs::create_directories(m_backups);
  // Copies of long ago, of bank 4 and of bank 5, and a file of the user's.
  for (int day = 1; day <= 25; ++day) {
    char name[80];
    std::snprintf(name, sizeof name, "Bank 4 before send 2020-01-%02d 10-00-00.tvx_bank", day);
    TamvexTest::WriteBytes(m_backups / name, "old copy");
  }
  TamvexTest::WriteBytes(m_backups / "Bank 5 before send 2020-01-01 10-00-00.tvx_bank", "other");
  TamvexTest::WriteBytes(m_backups / "notes.txt", "mine");
  FillBank(3);
  const fs::path bank = WriteBank("Live.tvx_bank", {7});
  for (int run = 0; run < 2; ++run) {
    m_progress = TamvexTest::CRecordingProgress();
    m_manager->BankDownload(ToWx(bank), 3, ToWx(m_backups));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus().rfind(
                  "File Live sent to Bank 4. Its earlier programs are in 'Bank 4 before send ", 0),
              0u)
        << m_progress.LastStatus();
  }
  std::vector<std::string> bank4;
  for (const std::string& name : Names(m_backups)) {
    if (name.rfind("Bank 4 ", 0) == 0) {
      bank4.push_back(name);
    }
  }
  ASSERT_EQ(bank4.size(), 20u);
  // The 18 newest old ones and the two new ones (which may share a second).
  EXPECT_EQ(bank4[0], "Bank 4 before send 2020-01-08 10-00-00.tvx_bank");
  EXPECT_EQ(bank4[17], "Bank 4 before send 2020-01-25 10-00-00.tvx_bank");
  EXPECT_NE(bank4[18], bank4[19]);
  EXPECT_TRUE(fs::exists(m_backups / "Bank 5 before send 2020-01-01 10-00-00.tvx_bank"));
  EXPECT_TRUE(fs::exists(m_backups / "notes.txt"));
}

// Twenty copies named in a zone five hours east (a laptop that travelled
// west since), or written by a clock that has been set back since: the
// copy of a stopped send is still there, as its text says, and holds the
// bank; the oldest of the others went.
TEST_F(DrumRuns, TheCopyOfAStoppedSendStaysAfterTheClockOrTheZoneChanged) {
  const struct {
    const char* name;
    int writtenAgo;  // seconds before now that the old copies were written
  } cases[] = {{"names five hours ahead", 600}, {"the clock set back an hour", -3600}};
  const fs::path bank = WriteBank("Live.tvx_bank", {0, 1, 2, 3, 4, 5, 6, 7});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_backups);
    fs::create_directories(m_backups);
    const wxDateTime ahead = wxDateTime::Now() + wxTimeSpan::Hours(5);
    const std::time_t written = std::time(nullptr) - c.writtenAgo;
    for (int i = 0; i < 20; ++i) {
      const fs::path old =
          m_backups / CSafetyCopies::FileName(3, ahead + wxTimeSpan::Minutes(i)).ToStdString();
      TamvexTest::WriteBytes(old, "old copy");
      const struct timespec times[2] = {{written + i, 0}, {written + i, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    }
    FillBank(3);
    const Memory before = BankOf(3);
    m_progress = TamvexTest::CRecordingProgress();
    m_progress.m_cancelWhen = [&](size_t reports) { return reports == 51 + 1 + 4; };
    m_manager->BankDownload(ToWx(bank), 3, ToWx(m_backups));
    ASSERT_TRUE(RunToEnd());
    const std::string status = m_progress.LastStatus();
    std::smatch named;
    ASSERT_TRUE(std::regex_search(status, named, std::regex("Its earlier programs are in '(.*)'")))
        << status;
    const fs::path copy = m_backups / named[1].str();
    ASSERT_TRUE(fs::exists(copy)) << status;
    ExpectBankFileHolds(copy, 3, before);
    EXPECT_EQ(Names(m_backups).size(), 20u);
    EXPECT_FALSE(fs::exists(m_backups / CSafetyCopies::FileName(3, ahead).ToStdString()));
  }
}

// Backup of all eight banks, the drum changed, restore: the drum holds what
// it held at the backup.
TEST_F(DrumRuns, BackupAndRestoreOfTheWholeDrumRoundTrip) {
  // The demonstration content leaves bank 8 empty and gaps elsewhere.
  FillBank(4, {0, 25, 49});
  const Memory atBackup = Whole();
  const fs::path folder = m_scratch.Path() / "drum";
  fs::create_directories(folder);
  m_manager->DrumBackup(ToWx(folder), false);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(),
            "Banks 1 to 7 backed up into folder drum. Bank 8 is empty: no file for it.");
  ExpectSummary("Back Up Drum");
  // One progress over the whole run: 400 fetches and the saving.
  EXPECT_EQ(m_progress.m_progress.size(), 402u);
  EXPECT_EQ(m_progress.m_progress.back(), 100.0f);
  EXPECT_EQ(CountStep("Backing up bank 3 of 8: program 17 of 50"), 1u);
  EXPECT_EQ(CountStep("Backing up bank 8 of 8: program 50 of 50"), 1u);
  EXPECT_EQ(Names(folder),
            (std::vector<std::string>{"Bank 1.tvx_bank", "Bank 2.tvx_bank", "Bank 3.tvx_bank",
                                      "Bank 4.tvx_bank", "Bank 5.tvx_bank", "Bank 6.tvx_bank",
                                      "Bank 7.tvx_bank"}));
  for (unsigned bank = 0; bank < 7; ++bank) {
    ExpectBankFileHolds(folder / ("Bank " + std::to_string(bank + 1) + ".tvx_bank"), bank,
                        Memory(atBackup.begin() + bank * 50, atBackup.begin() + bank * 50 + 50));
  }

  // Every program the backup holds is changed on the drum.
  for (unsigned bank = 0; bank < 8; ++bank) {
    for (unsigned location = 0; location < 50; ++location) {
      if (Drum().GetProgram(bank, location)) {
        ASSERT_TRUE(Drum().SetProgram(bank, location, OtherProgram(bank, location)));
      }
    }
  }
  const Memory changed = Whole();
  m_progress = TamvexTest::CRecordingProgress();
  m_manager->DrumRestore(ToWx(folder), ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(),
            "Banks 1 to 7 restored from folder drum. Bank 8 had no file there and is as before.");
  ExpectSummary("Restore Drum");
  EXPECT_TRUE(Whole() == atBackup);
  EXPECT_EQ(CountStep("Making a safety copy of bank 7: program 50 of 50"), 1u);
  EXPECT_EQ(CountStep("Restoring bank 5: program 1 of 47"), 1u);
  // A safety copy of every bank sent, as it was before.
  for (unsigned bank = 0; bank < 7; ++bank) {
    ExpectBankFileHolds(OnlyCopyOf(bank + 1), bank,
                        Memory(changed.begin() + bank * 50, changed.begin() + bank * 50 + 50));
  }
  EXPECT_EQ(Names(m_backups).size(), 7u);
  EXPECT_TRUE(m_temp.WorkFolders().empty());
}

// The drum has no erase: a location the backup has no program for keeps
// what the drum holds there, and the restore's summary says so, per bank:
// with safety copies, the locations that held programs the backup does not
// have; without, every location a file leaves as it is.
TEST_F(DrumRuns, ARestoreNamesTheProgramsTheBackupCannotTakeAway) {
  for (unsigned bank = 0; bank < 8; ++bank) {
    EmptyBank(bank);
  }
  FillBank(0, {5, 16});
  FillBank(2, {4});
  const fs::path folder = m_scratch.Path() / "drum";
  fs::create_directories(folder);
  m_manager->DrumBackup(ToWx(folder), false);
  ASSERT_TRUE(RunToEnd());
  // Since the backup: two programs where bank 1 had none, one in bank 5.
  ASSERT_TRUE(Drum().SetProgram(0, 5, OtherProgram(0, 5)));
  ASSERT_TRUE(Drum().SetProgram(0, 16, OtherProgram(0, 16)));
  ASSERT_TRUE(Drum().SetProgram(4, 7, OtherProgram(4, 7)));
  const Memory changed = Whole();
  const std::string restored =
      "Banks 1 and 3 restored from folder drum. Banks 2 and 4 to 8 had no files there and are "
      "as before. ";
  const struct {
    bool copies;
    std::string text;
  } cases[] = {
      {true, restored + "A restore empties no location, so the drum still holds programs that the "
                        "backup does not have: bank 1 at locations 6 and 17."},
      {false, restored +
                  "A restore empties no location, so the drum keeps what it holds at the "
                  "locations that a file has no program for: bank 1 at locations 6 and 17; bank "
                  "3 at location 5."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copies ? "with safety copies" : "without");
    m_progress = TamvexTest::CRecordingProgress();
    m_manager->DrumRestore(ToWx(folder), c.copies ? ToWx(m_backups) : wxString());
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus(), c.text);
    ExpectSummary("Restore Drum");
    EXPECT_TRUE(Whole() == changed);
  }
}

TEST_F(DrumRuns, ABackupReplacesBankFilesOnlyWhenAllowed) {
  const fs::path folder = m_scratch.Path() / "drum";
  fs::create_directories(folder);
  TamvexTest::WriteBytes(folder / "Bank 2.tvx_bank", "last week's bank 2");
  TamvexTest::WriteBytes(folder / "Bank 8.tvx_bank", "last week's bank 8");
  TamvexTest::WriteBytes(folder / "notes.txt", "mine");
  m_manager->DrumBackup(ToWx(folder), false);
  ExpectRefused("Back Up Drum", "Unable to create archive " +
                                    (folder / "Bank 2.tvx_bank").string() + ": Already exists");
  EXPECT_EQ(TamvexTest::ReadBytes(folder / "Bank 2.tvx_bank"), "last week's bank 2");

  // Allowed: bank 2 is new, and bank 8, empty now, keeps no file that a
  // restore would send as part of this backup.
  m_progress = TamvexTest::CRecordingProgress();
  m_manager->DrumBackup(ToWx(folder), true);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(),
            "Banks 1 to 7 backed up into folder drum. Bank 8 is empty: no file for it. The old "
            "file of bank 8 was removed.");
  ExpectBankFileHolds(folder / "Bank 2.tvx_bank", 1, BankOf(1));
  EXPECT_FALSE(fs::exists(folder / "Bank 8.tvx_bank"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

// The bank files are written when the last bank has come: a backup that
// stops earlier leaves the folder as it was.
TEST_F(DrumRuns, AStoppedBackupChangesNothingInItsFolder) {
  const fs::path folder = m_scratch.Path() / "drum";
  fs::create_directories(folder);
  TamvexTest::WriteBytes(folder / "Bank 1.tvx_bank", "last week's");
  struct SCase {
    const char* name;
    std::function<void(Emulator::SSettings&)> drum;
    size_t cancelAt;
    const char* caption;
    std::string text;
  };
  const SCase cases[] = {
      {"cancelled in bank 6", nullptr, 260, nullptr,
       "Back Up Drum cancelled. Nothing in folder drum was changed."},
      {"the drum stops answering in bank 3",
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kNoReply;
         s.faultAt = 120;
         s.faultCount = 3;
       },
       0, "Back Up Drum",
       "Back Up Drum failed: No reply from drum. Nothing in folder drum was changed."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Drum().Configure(Emulator::SSettings());
    if (c.drum) {
      Configure(c.drum);
    }
    Drum().ResetRequestCount();
    m_progress = TamvexTest::CRecordingProgress();
    m_progress.m_cancelWhen = [&](size_t reports) { return reports == c.cancelAt; };
    m_manager->DrumBackup(ToWx(folder), true);
    ASSERT_TRUE(RunToEnd());
    if (c.caption) {
      ExpectFailedRun(c.caption, c.text);
    } else {
      EXPECT_EQ(m_progress.LastStatus(), c.text);
      EXPECT_TRUE(m_progress.m_dialogs.empty());
    }
    EXPECT_EQ(Names(folder), std::vector<std::string>{"Bank 1.tvx_bank"});
    EXPECT_TRUE(TamvexTest::ReadBytes(folder / "Bank 1.tvx_bank") == "last week's");
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
}

// Every bank file is checked before the first program is sent: one that
// would not send whole keeps the whole drum as it is.
TEST_F(DrumRuns, ARestoreRefusesAFolderWithAFileThatWouldNotSendWhole) {
  const fs::path folder = m_files / "drum";
  fs::create_directories(folder);
  WriteBank("drum/Bank 1.tvx_bank", {0, 1});
  WriteBank("drum/Bank 4.tvx_bank", {5, 6});
  const Memory before = Whole();
  struct SCase {
    const char* name;
    std::function<void()> spoil;
    std::string text;
  };
  const SCase cases[] = {
      {"one file is no archive",
       [&] { TamvexTest::WriteBytes(folder / "Bank 6.tvx_bank", "not a bank"); },
       "Bank 6.tvx_bank: Unable to read bank file " + (folder / "Bank 6.tvx_bank").string() +
           ": Bank archive seems corrupt"},
      {"one file wants a location twice",
       [&] {
         TamvexTest::WriteBytes(
             folder / "Bank 6.tvx_bank",
             TamvexTest::BuildZip(
                 {TamvexTest::StoredEntry("a.tvxp", TamvexTest::ProgramFileBytes(0x45, 3, 0, {})),
                  TamvexTest::StoredEntry("b.tvxp",
                                          TamvexTest::ProgramFileBytes(0x45, 3, 0, {}))}));
       },
       "Bank 6.tvx_bank: There was a problem with the bank archive:\n\nSeveral programs want "
       "program destination 4"},
      {"no bank file at all",
       [&] {
         for (const char* name : {"Bank 1.tvx_bank", "Bank 4.tvx_bank", "Bank 6.tvx_bank"}) {
           fs::rename(folder / name, folder / (std::string(name) + ".old"));
         }
       },
       "No bank files in folder " + folder.string() +
           ": a backup of the drum holds Bank 1.tvx_bank to Bank 8.tvx_bank."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    m_progress = TamvexTest::CRecordingProgress();
    m_manager->DrumRestore(ToWx(folder), ToWx(m_backups));
    ExpectRefused("Restore Drum", c.text);
    EXPECT_TRUE(Whole() == before);
    EXPECT_TRUE(Names(m_backups).empty());
  }
}

TEST_F(DrumRuns, AStoppedRestoreSaysWhatEachBankHoldsNow) {
  const fs::path folder = m_files / "drum";
  fs::create_directories(folder);
  WriteBank("drum/Bank 1.tvx_bank", {0, 1, 2}, 0);
  WriteBank("drum/Bank 2.tvx_bank", {10, 20, 30, 40}, 1);
  WriteBank("drum/Bank 5.tvx_bank", {7}, 4);
  struct SCase {
    const char* name;
    bool copies;
    size_t cancelAt;
    std::string text;  // "{copy}" for the copy of bank 2
  };
  // With copies: 3 x 51 reports for them, then 3 + 4 + 1 sends.
  const SCase cases[] = {
      {"during the copies", true, 100,
       "Restore Drum cancelled. Nothing was sent: the drum is as "
       "before."},
      {"in the second bank", true, 153 + 3 + 2 + 1,
       "Restore Drum cancelled. Bank 1 is restored. Bank 2 now holds the file's programs up to "
       "location 21; the rest are as before. Its earlier programs are in '{copy}'. The other "
       "banks are as before. The safety copies of the banks as they were are in folder Backups."},
      {"after the second bank, without copies", false, 8,
       "Restore Drum cancelled. Banks 1 and 2 are restored. The other banks are as before."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Emulator::CMemory demo;
    demo.LoadDemoContent();
    Drum().SetMemory(demo);
    fs::remove_all(m_backups);
    m_progress = TamvexTest::CRecordingProgress();
    m_progress.m_cancelWhen = [&](size_t reports) { return reports == c.cancelAt; };
    m_manager->DrumRestore(ToWx(folder), c.copies ? ToWx(m_backups) : wxString());
    ASSERT_TRUE(RunToEnd());
    std::string text = c.text;
    const size_t mark = text.find("{copy}");
    if (mark != std::string::npos) {
      text.replace(mark, 6, OnlyCopyOf(2).filename().string());
    }
    EXPECT_EQ(m_progress.LastStatus(), text);
    EXPECT_TRUE(m_progress.m_dialogs.empty());
  }
}

}  // namespace
