// Get Program and Send Program against the emulated drum: one location into
// a bank file of its own, one program of a bank file into one location, the
// safety copy of that location first, and what a stopped run says it left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Drum.h"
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

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::MakeProgram;
using TamvexTest::ProgramEntryName;
using TamvexTest::ToWx;

using Memory = TamvexTest::DrumMemory;

// A program unlike MakeProgram's for the same place.
Emulator::SProgram OtherProgram(unsigned location) {
  // The tests fill banks 0 to 5, so 9 is none of theirs. For location 2 the call is MakeProgram(9,
  // 5), and a sent program can be told from the one it replaced.
  return MakeProgram(9, location + 3);
}

// Tests fill a bank of the emulated drum, start one call on the manager, let the run end, and then
// compare the recorded progress, the drum's memory and the files on disk. Calls and memory count
// banks and locations from 0, while messages and names of copies count from 1: bank 3, location 6
// reads as "program 7 of bank 4".
class ProgramRuns : public TamvexTest::CManagerFixture {
protected:
  // Lets a further run in the same test be judged by itself, with no texts, dialogs or requests
  // left over. The drum's memory stays, so a bank filled and pictured earlier still counts. Faults
  // and m_cancelWhen must be set after this call, since it wipes both.
  void Restart() {
    m_progress = TamvexTest::CRecordingProgress();
    Drum().Configure(Emulator::SSettings());
    Drum().ResetRequestCount();
  }
  // A bank file of OtherProgram's for the given locations.
  fs::path WriteBank(const std::string& name, const std::vector<unsigned>& locations) {
    std::vector<TamvexTest::SZipEntry> entries;
    for (unsigned location : locations) {
      entries.push_back(ProgramEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                     OtherProgram(location)));
    }
    // The base's name must be written out: this function hides it, and a plain WriteBank call here
    // would find just the overload taking locations and not compile.
    return CManagerFixture::WriteBank(name, entries);
  }
  // The bank file holds exactly the one program, stored for its location,
  // byte for byte as the drum holds it, and would send whole.
  static void ExpectHoldsOnly(const fs::path& file, unsigned bank, unsigned location,
                              const Emulator::SProgram& program) {
    SCOPED_TRACE(file.filename().string());
    const auto programs = TamvexTest::ReadBank(file);
    // A failed ASSERT leaves this helper, not the calling test, which goes on with its own checks.
    // Here it also guards the look-up and the use of the iterator below.
    ASSERT_EQ(programs.size(), 1u);
    const auto found = programs.find(ProgramEntryName(location));
    ASSERT_NE(found, programs.end());
    EXPECT_TRUE(found->second.valid);
    // The stored bank byte has 0x40 set and the zero-based bank in its low bits, so bank 3 gives
    // 0x43.
    EXPECT_EQ(found->second.bank, 0x40u | bank);
    EXPECT_EQ(found->second.program, static_cast<int32_t>(location));
    EXPECT_EQ(found->second.extra, program.extra);
    EXPECT_EQ(found->second.data, program.data);
    // The work folder is declared before the checker, so it is destroyed after it and is there for
    // the checker's whole life.
    CTempDir work;
    CBankCheck check;
    EXPECT_TRUE(check.Check(ToWx(file), work.GetDir())) << check.GetErrorString();
  }
  std::vector<std::string> Backups() const { return TamvexTest::FileNames(m_backups); }
  // The one copy in the backups folder, of location (1-based) of bank
  // (1-based).
  fs::path OnlyCopy(unsigned shownBank, unsigned shownLocation) {
    const std::vector<std::string> names = Backups();
    EXPECT_EQ(names.size(), 1u);
    // ASSERT cannot be used in a function that returns a value, so the count is tested again by
    // hand. On any other count the caller gets an empty path, and names[0] is not read from an
    // empty list.
    if (names.size() != 1) {
      return fs::path();
    }
    // The time in the name comes from the moment of the run, so its shape is checked and not its
    // value. regex_match must cover the whole name, so extra text at either end fails too.
    EXPECT_TRUE(std::regex_match(
        names[0], std::regex("Bank " + std::to_string(shownBank) + " location " +
                             std::to_string(shownLocation) +
                             " before send \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.tvx_bank")))
        << names[0];
    return m_backups / names[0];
  }
  // Looks for the exact text among all recorded steps. It says nothing of their order or of how
  // often one was shown.
  bool HasStep(const std::string& text) const {
    const auto& steps = m_progress.m_progressTexts;
    return std::find(steps.begin(), steps.end(), text) != steps.end();
  }
  // Fits both a call refused at once and a run that failed later: the status line and a single
  // error dialog carry the same text, and no work folder is left. Cancelled runs need other
  // checks, as they show no dialog.
  void ExpectFailed(const std::string& caption, const std::string& text) {
    EXPECT_EQ(m_progress.LastStatus(), text);
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, caption);
    EXPECT_EQ(m_progress.m_dialogs[0].message, text);
    EXPECT_EQ(m_progress.m_dialogs[0].mode, IProgress::kDlgError);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
};

TEST_F(ProgramRuns, GetProgramWritesABankFileOfThatOneProgram) {
  FillBank(3);
  const fs::path file = m_files / "One.tvx_bank";
  // The last argument says whether an existing file may be replaced. With false the call works
  // here because the file is not there yet.
  m_manager->ProgramUpload(3, 6, ToWx(file), false);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Program 7 of bank 4 saved to file One.");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_EQ(m_progress.m_busy, 1);
  EXPECT_TRUE(HasStep("Getting program 7 of bank 4"));
  EXPECT_EQ(m_progress.m_progress.back(), 100.0f);
  EXPECT_EQ(Drum().GetRequestCount(), 1u);
  ExpectHoldsOnly(file, 3, 6, *Drum().GetProgram(3, 6));
  EXPECT_TRUE(m_temp.WorkFolders().empty());

  // A file that is there is replaced only when the caller says so.
  Restart();
  // The refusal comes within the call itself, so there is no run to wait for: the busy count stays
  // 0 and the drum gets no request.
  m_manager->ProgramUpload(3, 7, ToWx(file), false);
  ExpectFailed("Get Program", "Unable to create archive " + file.string() + ": Already exists");
  EXPECT_EQ(m_progress.m_busy, 0);
  EXPECT_EQ(Drum().GetRequestCount(), 0u);
  Restart();
  // Location 49 is shown as 50. The file held program 7 before, and the check below wants exactly
  // one program in it, so replacing must not add to the old contents.
  m_manager->ProgramUpload(3, 49, ToWx(file), true);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Program 50 of bank 4 saved to file One.");
  ExpectHoldsOnly(file, 3, 49, *Drum().GetProgram(3, 49));
}

TEST_F(ProgramRuns, GetProgramOfAnEmptyLocationFailsAndWritesNothing) {
  // The second argument names the locations left empty, here 12, which the message shows as 13.
  FillBank(1, {12});
  const fs::path file = m_files / "Empty.tvx_bank";
  m_manager->ProgramUpload(1, 12, ToWx(file), false);
  // Unlike a file that already exists, an empty location is found out during the run, so the
  // failure can be read after its end.
  ASSERT_TRUE(RunToEnd());
  ExpectFailed("Get Program", "Get Program failed: Location 13 of bank 2 is empty.");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProgramRuns, GetProgramStoppedWritesNothing) {
  FillBank(0);
  const fs::path file = m_files / "Stopped.tvx_bank";
  struct SCase {
    const char* name;
    std::function<void(Emulator::SSettings&)> drum;
    bool cancel;
    std::string text;
  };
  const SCase cases[] = {
      {"cancelled", nullptr, true, "Get Program cancelled"},
      {"no reply",
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kNoReply;
         s.faultAt = 1;
         // Requests 1 to 3 get no answer, so a repeat among them cannot rescue the run.
         s.faultCount = 3;
       },
       false, "Get Program failed: No reply from drum"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    if (c.drum) {
      Emulator::SSettings settings;
      c.drum(settings);
      Drum().Configure(settings);
    }
    // Set after Restart, which replaces the whole recorder. The report count is ignored: in the
    // cancelled case the first report already asks for the stop.
    m_progress.m_cancelWhen = [&](size_t) { return c.cancel; };
    m_manager->ProgramUpload(0, 0, ToWx(file), false);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus(), c.text);
    // Cancelling is the user's own choice and shows in the status line alone, while a failure also
    // opens one dialog.
    EXPECT_EQ(m_progress.m_dialogs.size(), c.cancel ? 0u : 1u);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
}

TEST_F(ProgramRuns, SendProgramChangesOnlyItsLocationAfterACopyOfIt) {
  FillBank(3);
  // Taken before the send, this picture serves twice: to prove that the other locations kept their
  // programs, and to prove that the copy brings the old one back.
  const Memory before = BankOf(3);
  // The file's one program goes to the location asked for, wherever it was
  // stored from.
  const fs::path file = WriteBank("Kick.tvx_bank", {2});
  m_manager->ProgramDownload(ToWx(file), 3, 8, ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Program sent to bank 4, location 9.");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_TRUE(HasStep("Making a safety copy of program 9 of bank 4"));
  EXPECT_TRUE(HasStep("Sending program to bank 4, location 9"));
  // One fetch for the copy and one send.
  EXPECT_EQ(Drum().GetRequestCount(), 2u);
  Memory expected = before;
  // The file's program was made for location 2 and lands in location 8. Comparing the whole bank
  // afterwards would also show a write to location 2.
  expected[8] = OtherProgram(2);
  EXPECT_TRUE(BankOf(3) == expected);
  const fs::path copy = OnlyCopy(4, 9);
  ExpectHoldsOnly(copy, 3, 8, *before[8]);
  // The backups folder must be open to its owner alone, with no rights for group or others.
  EXPECT_EQ(fs::status(m_backups).permissions(), fs::perms::owner_all);
  EXPECT_TRUE(m_temp.WorkFolders().empty());

  // The copy sent back undoes the send.
  Restart();
  // An empty folder name asks for no safety copy, which is why the count of backups stays at 1
  // below.
  m_manager->ProgramDownload(ToWx(copy), 3, 8, wxString());
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Program sent to bank 4, location 9.");
  EXPECT_TRUE(BankOf(3) == before);
  EXPECT_EQ(Backups().size(), 1u);
}

TEST_F(ProgramRuns, AFileOfSeveralProgramsSendsTheOneForTheLocation) {
  const fs::path file = WriteBank("Live.tvx_bank", {0, 5, 20});
  struct SCase {
    const char* name;
    std::optional<unsigned> from;
    unsigned location;
    std::optional<unsigned> sent;  // the file's program that arrives
  };
  // The file holds locations 0, 5 and 20. Without a named source, the target's own number is
  // looked up, so 5 is found and 7 is not. A named source wins over the target: 20 goes to
  // location 1, and 6 fails although the file has a program for target 5.
  const SCase cases[] = {
      {"the location's own", std::nullopt, 5, 5u},
      {"another one named", 20u, 1, 20u},
      {"none for the location", std::nullopt, 7, std::nullopt},
      {"none for the one named", 6u, 5, std::nullopt},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled anew for each case, as an earlier one may have changed the bank.
    FillBank(2);
    const Memory before = BankOf(2);
    Restart();
    if (c.from) {
      m_manager->ProgramDownload(ToWx(file), *c.from, 2, c.location, wxString());
    } else {
      m_manager->ProgramDownload(ToWx(file), 2, c.location, wxString());
    }
    Memory expected = before;
    if (c.sent) {
      ASSERT_TRUE(RunToEnd());
      EXPECT_EQ(m_progress.LastStatus(),
                "Program sent to bank 3, location " + std::to_string(c.location + 1) + ".");
      expected[c.location] = OtherProgram(*c.sent);
    } else {
      // The message names the location sought in the file, not the target. With source 6 and
      // target 5 it says location 7; with no source and target 7 it says location 8.
      ExpectFailed("Send Program", "Send Program failed: File Live holds no program for location " +
                                       std::to_string(c.from.value_or(c.location) + 1) + ".");
      EXPECT_EQ(m_progress.m_busy, 0);
      EXPECT_EQ(Drum().GetRequestCount(), 0u);
    }
    EXPECT_TRUE(BankOf(2) == expected);
  }
}

TEST_F(ProgramRuns, AFileThatWouldNotSendWholeSendsNothing) {
  FillBank(0);
  const Memory before = BankOf(0);
  // Two programs want location 4: Send Bank's check refuses the file.
  std::vector<TamvexTest::SZipEntry> entries;
  // The entry names differ, but both programs carry location 3, so the clash lies in what the
  // files hold and not in their names.
  for (const char* name : {"a.tvxp", "b.tvxp"}) {
    entries.push_back(TamvexTest::StoredEntry(
        name, TamvexTest::ProgramFileBytes(0x40, 3, 0, OtherProgram(3).data)));
  }
  const fs::path file = m_files / "Twice.tvx_bank";
  TamvexTest::WriteBytes(file, TamvexTest::BuildZip(entries));
  std::string text;
  {
    CTempDir work;
    CBankCheck check;
    ASSERT_FALSE(check.Check(ToWx(file), work.GetDir()));
    // The expected text is taken from the checker itself, so the test asks that Send Program
    // passes its words on unchanged, whatever they are.
    text = check.GetErrorString().ToStdString();
  }
  m_manager->ProgramDownload(ToWx(file), 0, 3, ToWx(m_backups));
  ExpectFailed("Send Program", text);
  // The file is judged before the drum is asked for anything, so there is neither a fetch nor a
  // copy.
  EXPECT_EQ(Drum().GetRequestCount(), 0u);
  EXPECT_TRUE(BankOf(0) == before);
  EXPECT_TRUE(Backups().empty());
}

// The same empty location that makes Get Program fail is no failure here: the run skips the copy
// and goes on to send.
TEST_F(ProgramRuns, AnEmptyLocationHasNothingToLoseAndGetsNoCopy) {
  FillBank(5, {30});
  m_manager->ProgramDownload(ToWx(WriteBank("Kick.tvx_bank", {1})), 5, 30, ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Program sent to bank 6, location 31.");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_TRUE(Backups().empty());
  EXPECT_EQ(Drum().GetProgram(5, 30), OtherProgram(1));
}

// Whatever keeps the copy from being made, the program does not reach the
// drum, and the text says why.
TEST_F(ProgramRuns, ACopyThatCannotBeMadeSendsNothing) {
  // An ordinary file where a folder is needed fails for every user, whereas withdrawn permissions
  // would not stop a test run as root.
  const fs::path blocker = m_scratch.Path() / "a file";
  TamvexTest::WriteBytes(blocker, "in the way");
  const fs::path gone = m_scratch.Path() / "gone";
  struct SCase {
    const char* name;
    fs::path backups;
    std::function<void(Emulator::SSettings&)> drum;
    std::function<void(size_t)> meanwhile;  // with the progress reports so far
    bool refusedAtOnce;
    std::string text;
  };
  const std::vector<SCase> cases = {
      {"the backups folder cannot be made", blocker / "Backups", nullptr, nullptr, true,
       "Send Program failed: Unable to create folder " + (blocker / "Backups").string() +
           ": Not a folder. Nothing was sent: location 8 of bank 3 is as before."},
      {"the drum does not answer the fetch", m_backups,
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kNoReply;
         s.faultAt = 1;
         s.faultCount = 3;
       },
       nullptr, false,
       "Send Program failed: No reply from drum. Nothing was sent: location 8 of bank 3 is as "
       "before."},
      {"the drum refuses the fetch", m_backups,
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kAckCode;
         s.faultAt = 1;
         s.faultAckCode = 5;
       },
       nullptr, false,
       "Send Program failed: Read error. Nothing was sent: location 8 of bank 3 is as before."},
      {"the backups folder is gone when the copy is written", gone, nullptr,
       [&](size_t reports) {
         // By the second report the run has started with a usable folder, so its loss is met when
         // the copy is written. The folder must be removed first, because a file cannot take its
         // name while it exists.
         if (reports == 2) {
           fs::remove_all(gone);
           TamvexTest::WriteBytes(gone, "not a folder any more");
         }
       },
       false,
       "Send Program failed: Unable to write to folder " + gone.string() +
           ": Not a folder. Nothing was sent: location 8 of bank 3 is as before."},
  };
  const fs::path file = WriteBank("Kick.tvx_bank", {0});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillBank(2);
    const Memory before = BankOf(2);
    Restart();
    if (c.drum) {
      Emulator::SSettings settings;
      c.drum(settings);
      Drum().Configure(settings);
    }
    // The cancel question doubles as a hook that is called at each progress report, letting a case
    // change the disk in mid-run. It returns false, so no case here is a cancelled one.
    m_progress.m_cancelWhen = [&](size_t reports) {
      if (c.meanwhile) {
        c.meanwhile(reports);
      }
      return false;
    };
    m_manager->ProgramDownload(ToWx(file), 2, 7, ToWx(c.backups));
    // A folder that cannot be made is refused within the call, before any run begins. The other
    // cases fail later and must be waited for.
    if (c.refusedAtOnce) {
      EXPECT_EQ(m_progress.m_busy, 0);
    } else {
      ASSERT_TRUE(RunToEnd());
    }
    ExpectFailed("Send Program", c.text);
    // Only the fetch went to the drum, and its repeats.
    EXPECT_LE(Drum().GetRequestCount(), 3u);
    EXPECT_TRUE(BankOf(2) == before);
    fs::remove_all(gone);
  }
}

// What a Send Program stopped at each of its steps says the location holds.
TEST_F(ProgramRuns, AStoppedSendSaysWhatTheLocationHolds) {
  const fs::path file = WriteBank("Kick.tvx_bank", {0});
  struct SCase {
    const char* name;
    size_t cancelAt;  // 0: never
    std::function<void(Emulator::SSettings&)> drum;
    bool copied;
    bool changed;
    std::string text;  // "{copy}" for the copy's name
  };
  // The reports mark the steps: stopping at the first comes before the copy, stopping at the third
  // comes after it but before the send. Protected memory still lets the fetch through, so that
  // case has a copy too.
  const SCase cases[] = {
      {"cancelled before the copy", 1, nullptr, false, false,
       "Send Program cancelled. Nothing was sent: location 5 of bank 2 is as before."},
      {"cancelled after the copy", 3, nullptr, true, false,
       "Send Program cancelled. Nothing was sent: location 5 of bank 2 is as before."},
      {"the drum refuses the program", 0, [](Emulator::SSettings& s) { s.memoryProtected = true; },
       true, false,
       "Send Program failed: Memory is protected. Nothing was sent: location 5 of bank 2 is as "
       "before."},
      {"the program's answer never comes", 0,
       [](Emulator::SSettings& s) {
         s.fault = Emulator::SSettings::EFault::kNoReply;
         // Request 1 is the fetch for the copy and is answered. The fault starts at request 2, the
         // send, and covers 2 to 4.
         s.faultAt = 2;
         s.faultCount = 3;
       },
       true, true,
       "Send Program failed: No reply from drum. Location 5 of bank 2 may hold the file's "
       "program or the one it held before. Its earlier program is in '{copy}'."},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillBank(1);
    const Memory before = BankOf(1);
    // Each case needs an empty start, since OnlyCopy accepts exactly one file and the cancelled
    // case expects none.
    fs::remove_all(m_backups);
    Restart();
    if (c.drum) {
      Emulator::SSettings settings;
      c.drum(settings);
      Drum().Configure(settings);
    }
    // Reports are compared for equality, so a case with 0 is not cancelled as long as counting
    // starts at 1.
    m_progress.m_cancelWhen = [&](size_t reports) { return reports == c.cancelAt; };
    m_manager->ProgramDownload(ToWx(file), 1, 4, ToWx(m_backups));
    ASSERT_TRUE(RunToEnd());
    std::string text = c.text;
    // The copy's name holds the time of the run, so the placeholder can be filled in only now.
    // Texts without it stay as they are.
    if (c.copied) {
      const fs::path copy = OnlyCopy(2, 5);
      ExpectHoldsOnly(copy, 1, 4, *before[4]);
      const size_t at = text.find("{copy}");
      if (at != std::string::npos) {
        text.replace(at, 6, copy.filename().string());
      }
    } else {
      EXPECT_TRUE(Backups().empty());
    }
    EXPECT_EQ(m_progress.LastStatus(), text);
    EXPECT_EQ(m_progress.m_dialogs.size(), c.cancelAt > 0 ? 0u : 1u);
    Memory expected = before;
    // The drum stored the program and just its answer was lost. The manager cannot know this,
    // hence a message that leaves both possibilities open and names the copy.
    if (c.changed) {
      expected[4] = OtherProgram(0);
    }
    EXPECT_TRUE(BankOf(1) == expected);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
}

TEST_F(ProgramRuns, OnlyTheLastTwentyCopiesOfALocationStay) {
  fs::create_directories(m_backups);
  for (int day = 1; day <= 21; ++day) {
    char name[80];
    // Days are padded to two digits, so the names sort by date as plain text: 02 comes before 10.
    std::snprintf(name, sizeof name, "Bank 1 location 3 before send 2020-01-%02d 10-00-00.tvx_bank",
                  day);
    TamvexTest::WriteBytes(m_backups / name, "old copy");
  }
  // Copies of the whole bank and of another location are not counted.
  TamvexTest::WriteBytes(m_backups / "Bank 1 before send 2020-01-01 10-00-00.tvx_bank", "bank");
  // "location 30" begins with "location 3", so a match on that prefix without the space after it
  // would wrongly count this file.
  TamvexTest::WriteBytes(m_backups / "Bank 1 location 30 before send 2020-01-01 10-00-00.tvx_bank",
                         "other");
  FillBank(0);
  m_manager->ProgramDownload(ToWx(WriteBank("Kick.tvx_bank", {0})), 0, 2, ToWx(m_backups));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Program sent to bank 1, location 3.");
  const std::vector<std::string> names = Backups();
  // There were 21 old copies of location 3 and 2 other files, and the run adds 1, making 24.
  // Keeping 20 of location 3 removes the copies of days 1 and 2 and leaves 22.
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names[0], "Bank 1 before send 2020-01-01 10-00-00.tvx_bank");
  // The two oldest of location 3 went; the newest is the new copy.
  EXPECT_EQ(names[1], "Bank 1 location 3 before send 2020-01-03 10-00-00.tvx_bank");
  EXPECT_EQ(names[19], "Bank 1 location 3 before send 2020-01-21 10-00-00.tvx_bank");
  // The first 30 characters are the whole fixed part of the name; the time after them differs from
  // run to run.
  EXPECT_EQ(names[20].substr(0, 30), "Bank 1 location 3 before send ");
  EXPECT_EQ(names[21], "Bank 1 location 30 before send 2020-01-01 10-00-00.tvx_bank");
}

}  // namespace
