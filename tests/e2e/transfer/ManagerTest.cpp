/*
 * Drives the bank transfer manager through whole runs against an emulated drum, then compares what
 * the user was shown, what the drum holds and what lies on disk. BankUpload reads a bank of the
 * drum into a file and BankDownload writes a file to a bank. A run that gets under way goes on in
 * the event loop until RunToEnd returns, while an early refusal is complete when the call itself
 * returns. The recorder m_progress keeps adding up, so tests that check counts run by run put a
 * fresh one in its place between runs. Banks and locations count from 0 in the calls and from 1 in
 * most texts for the user.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Drum.h"
#include "ivra/filesystem/TempDir.h"
#include "support/ConsoleEventLoop.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"
#include "support/transfer/ManagerFixture.h"
#include "support/transfer/RecordingProgress.h"
#include "support/transfer/TransferFixture.h"
#include "transfer/Manager.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::MakeProgram;
using TamvexTest::ProgramEntryName;
using TamvexTest::ProgramFileBytes;
using TamvexTest::ReadBank;
using TamvexTest::StoredEntry;
using TamvexTest::ToWx;

// The manager against the built-in drum (CManagerFixture), and what its
// runs end with.
class Transfer : public TamvexTest::CManagerFixture {
protected:
  // An early refusal of Send Bank: the text on the status line and in an
  // error box, never busy, nothing sent to the drum.
  void ExpectRefusedBeforeSending(const std::string& text) {
    EXPECT_EQ(m_progress.m_status, (std::vector<std::string>{"Sending bank...", text}));
    // An ASSERT in a helper leaves only the helper, not the test that called it. It guards the
    // index 0 below; a loop over cases goes on with its next case.
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, "Send Bank");
    EXPECT_EQ(m_progress.m_dialogs[0].message, text);
    EXPECT_EQ(m_progress.m_dialogs[0].mode, IProgress::kDlgError);
    EXPECT_EQ(m_progress.m_busy, 0);
    EXPECT_EQ(m_progress.m_ready, 0);
    // The drum's count is not set back here, so in a loop of refusals a request sent by one case
    // also shows up in the cases after it.
    EXPECT_EQ(Drum().GetRequestCount(), 0u);
  }
  // A run that ended with a failure: the text on the status line and in an
  // error box with the operation's caption, busy state left, no work folder.
  void ExpectFailedRun(const std::string& caption, const std::string& text) {
    EXPECT_EQ(m_progress.LastStatus(), text);
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, caption);
    EXPECT_EQ(m_progress.m_dialogs[0].message, text);
    // Busy and ready are counts of calls, not flags: exactly one of each means that the recorder
    // has seen one run, entered and left once.
    EXPECT_EQ(m_progress.m_busy, 1);
    EXPECT_EQ(m_progress.m_ready, 1);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
};

// A full run looked at from every side: the order of the calls to the progress object, the
// percentages, the step texts and the bytes in the archive. Bank 2 of the call is "Bank 3" in the
// texts.
TEST_F(Transfer, GetBankOfAFullBankIntoLive) {
  FillBank(2);
  const fs::path bank = m_files / "Live.tvx_bank";
  m_manager->BankUpload(2, ToWx(bank));
  ASSERT_TRUE(RunToEnd());

  // Fifty programs and the archive step make 51 steps, so there are 52 reports, the first at 0.
  // Report i shows 100 * i / 51 without its fraction: i = 2 gives 3.92, shown as 3, i = 25 gives
  // 49.01, shown as 49, and i = 26 gives 50.98, shown as 50. That is why the odd numbers turn even
  // in the middle.
  const std::vector<float> expected = {0,  1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23,
                                       25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49,
                                       50, 52, 54, 56, 58, 60, 62, 64, 66, 68, 70, 72, 74,
                                       76, 78, 80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100};
  EXPECT_EQ(m_progress.m_progress, expected);
  EXPECT_EQ(m_progress.m_status,
            (std::vector<std::string>{"Getting bank...", "Bank 3 saved to file Live."}));
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  // The order matters as well as the numbers: the status text comes before the busy state, and the
  // closing text before the ready state. Between them stand the 52 progress reports and nothing
  // else.
  std::vector<std::string> calls = {"status", "busy"};
  calls.insert(calls.end(), 52, "progress");
  calls.insert(calls.end(), {"status", "ready"});
  EXPECT_EQ(m_progress.m_calls, calls);
  EXPECT_TRUE(m_temp.WorkFolders().empty());
  // Each program is named before it is asked for, counted as the user
  // counts; the archive step after them has no step text.
  std::vector<std::string> steps;
  for (unsigned program = 1; program <= 50; ++program) {
    steps.push_back("Getting bank 3: program " + std::to_string(program) + " of 50");
  }
  EXPECT_EQ(m_progress.m_progressTexts, steps);

  const auto programs = ReadBank(bank);
  ASSERT_EQ(programs.size(), 50u);
  unsigned location = 0;
  // The running location fits only because the entries come in the order of their names, and names
  // with zero-padded numbers sort in the order of the locations. An entry missing in the middle
  // would shift the rest and fail on the name.
  for (const auto& [name, file] : programs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name, ProgramEntryName(location));
    const auto held = Drum().GetProgram(2, location);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(file.valid);
    EXPECT_EQ(file.contentTag, "tvxp");
    // The stored bank is 0x40 plus the bank counted from 0, so bank 2 gives 0x42.
    EXPECT_EQ(file.bank, 0x42u);
    EXPECT_EQ(file.program, static_cast<int32_t>(location));
    EXPECT_EQ(file.extra, held->extra);
    EXPECT_EQ(file.data, held->data);
    ++location;
  }
}

// Gaps stay gaps: entries are named by location, not by a running number. Were they numbered in
// sequence, the 48 programs would be called 000 to 047, and the names of locations 3 and 7 would
// be there.
TEST_F(Transfer, GetBankLeavesEmptyLocationsOut) {
  FillBank(4, {3, 7});
  const fs::path bank = m_files / "Gaps.tvx_bank";
  m_manager->BankUpload(4, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Bank 5 saved to file Gaps.");
  const auto programs = ReadBank(bank);
  EXPECT_EQ(programs.size(), 48u);
  EXPECT_EQ(programs.count(ProgramEntryName(3)), 0u);
  EXPECT_EQ(programs.count(ProgramEntryName(7)), 0u);
  EXPECT_EQ(programs.count(ProgramEntryName(8)), 1u);
}

TEST_F(Transfer, GetBankOfAnEmptyBankWritesNoFileAndLeavesAnOldOneAlone) {
  const fs::path bank = m_files / "Live.tvx_bank";
  // The old file shows that the target is touched only once there is an archive to put there. Had
  // the run emptied or removed it at the start, a bank without programs would have cost the user
  // the old one.
  TamvexTest::WriteBytes(bank, "the old bank");
  m_manager->BankUpload(7, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  ExpectFailedRun("Get Bank", "Get Bank failed: Bank does not contain any files");
  EXPECT_EQ(TamvexTest::ReadBytes(bank), "the old bank");
  // One report fewer than the 52 of a full bank: the starting report and one for each of the fifty
  // locations. The run fails at the archive step, so the closing 100 does not come.
  EXPECT_EQ(m_progress.m_progress.size(), 51u);
}

TEST_F(Transfer, CancelDuringTheTenthProgram) {
  FillBank(0);
  const fs::path bank = m_files / "Live.tvx_bank";
  bool tenthWritten = false;
  // The tenth program is requested after the tenth report; the answer to the
  // next one is the first the manager sees after the press.
  m_progress.m_cancelWhen = [&](size_t reports) {
    // Report 1 comes before the first request, so report 11 comes when ten programs are in. The
    // tenth, location 9, must then be in the work folder and the eleventh, location 10, must not.
    // Returning true is the press of Cancel, and the count of ten requests below shows that no
    // eleventh went out.
    if (reports == 11) {
      tenthWritten = fs::exists(m_temp.WorkFolder() / ProgramEntryName(9)) &&
                     !fs::exists(m_temp.WorkFolder() / ProgramEntryName(10));
      return true;
    }
    return false;
  };
  m_manager->BankUpload(0, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(tenthWritten);
  EXPECT_EQ(Drum().GetRequestCount(), 10u);
  EXPECT_EQ(m_progress.LastStatus(), "Get Bank cancelled");
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_EQ(m_progress.m_ready, 1);
  EXPECT_TRUE(m_temp.WorkFolders().empty());
  EXPECT_FALSE(fs::exists(bank));
}

TEST_F(Transfer, TheDrumDoesNotAnswerAnUpload) {
  // With program dumps silenced, the first request already goes unanswered and the run can end
  // only by its time-out.
  Configure([](Emulator::SSettings& s) { s.silence = Emulator::SSettings::ESilence::kProgDump; });
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  ExpectFailedRun("Get Bank", "Get Bank failed: No reply from drum");
  EXPECT_FALSE(fs::exists(m_files / "Live.tvx_bank"));
  // Nothing answered in the run: the request was not repeated.
  EXPECT_EQ(Drum().GetRequestCount(), 1u);
  EXPECT_EQ(m_progress.m_repeats, std::vector<unsigned>{0});
}

TEST_F(Transfer, TheDrumRefusesAnUploadPartWay) {
  Configure([](Emulator::SSettings& s) {
    // The third request is answered with code 5, which the manager shows as "Read error". A
    // refusal is an answer, so the request is not sent again: the drum counts 3 requests, not 4 or
    // more.
    s.fault = Emulator::SSettings::EFault::kAckCode;
    s.faultAt = 3;
    s.faultAckCode = 5;
  });
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  ExpectFailedRun("Get Bank", "Get Bank failed: Read error");
  EXPECT_EQ(Drum().GetRequestCount(), 3u);
}

TEST_F(Transfer, AReceivedProgramThatCannotBeWrittenEndsTheRun) {
  FillBank(1);
  for (unsigned location = 0; location < 50; ++location) {
    // Programs of 245 bytes, the most one frame carries, make a file well over the limit of 100
    // bytes set below, whichever program is written first.
    ASSERT_TRUE(Drum().SetProgram(1, location, MakeProgram(1, location, 245)));
  }
  // A disk that fills up after the first program file's header: the payload
  // cannot be written whole.
  std::optional<TamvexTest::CFileSizeLimit> full;
  m_progress.m_cancelWhen = [&](size_t reports) {
    // The first report comes before the first request, so the limit is in force when the first
    // program file is written, but not while the run makes its preparations. The one request
    // counted at the end shows that the run stopped right there.
    if (reports == 1) {
      full.emplace(100);
    }
    return false;
  };
  m_manager->BankUpload(1, ToWx(m_files / "Live.tvx_bank"));
  const bool ended = RunToEnd();
  // The limit is lifted before the first check, so the result of the run is kept in a variable and
  // looked at afterwards.
  full.reset();
  ASSERT_TRUE(ended);
  ExpectFailedRun("Get Bank", "Get Bank failed: File write error");
  EXPECT_EQ(Drum().GetRequestCount(), 1u);
  EXPECT_FALSE(fs::exists(m_files / "Live.tvx_bank"));
}

// Before the first program is fetched, not after all fifty.
TEST_F(Transfer, ABankFileThatCannotBeWrittenIsRefusedBeforeTheFirstProgram) {
  fs::create_directory(m_files / "Folder.tvx_bank");
  TamvexTest::WriteBytes(m_files / "Old.tvx_bank", "the old bank");
  // Three reasons why the target cannot be written. With replace set to false an existing file is
  // a reason too; the tests that leave the argument out do get an old file replaced.
  const struct {
    const char* name;
    fs::path bank;
    bool replace;
    std::string text;
  } cases[] = {
      {"a missing folder", m_files / "no such folder" / "Live.tvx_bank", true,
       "Unable to write to folder " + (m_files / "no such folder").string() +
           ": No such file or folder"},
      {"a folder of the name", m_files / "Folder.tvx_bank", true,
       "Unable to create archive " + (m_files / "Folder.tvx_bank").string() + ": Is a folder"},
      {"a file not to be replaced", m_files / "Old.tvx_bank", false,
       "Unable to create archive " + (m_files / "Old.tvx_bank").string() + ": Already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_progress = TamvexTest::CRecordingProgress();
    // There is no RunToEnd after this call: the refusal is reported before the run becomes busy,
    // so both texts are there as soon as it returns.
    m_manager->BankUpload(0, ToWx(c.bank), c.replace);
    EXPECT_EQ(m_progress.m_status, (std::vector<std::string>{"Getting bank...", c.text}));
    ASSERT_EQ(m_progress.m_dialogs.size(), 1u);
    EXPECT_EQ(m_progress.m_dialogs[0].caption, "Get Bank");
    EXPECT_EQ(m_progress.m_dialogs[0].message, c.text);
    EXPECT_EQ(m_progress.m_busy, 0);
    EXPECT_EQ(Drum().GetRequestCount(), 0u);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
  EXPECT_EQ(TamvexTest::ReadBytes(m_files / "Old.tvx_bank"), "the old bank");
}

// Only what was there when the run began may be replaced (the dialog asked
// about it); a file or a link that appears meanwhile stays.
TEST_F(Transfer, AFileThatAppearsAtTheTargetDuringAGetBankIsNotReplaced) {
  FillBank(0);
  const fs::path bank = m_files / "Live.tvx_bank";
  // The link matters because it points at nothing: a check that follows links would call the
  // target free, and writing through it would create a file somewhere else.
  const struct {
    const char* name;
    std::function<void()> appear;
  } cases[] = {
      {"a file", [&] { TamvexTest::WriteBytes(bank, "someone else's"); }},
      {"a dangling link", [&] { fs::create_symlink(m_files / "elsewhere", bank); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target must be absent when a run begins. Left over from the first case, the file would
    // count as one that was there before, and the second run would be allowed to replace it. For a
    // link, remove takes away the link itself.
    fs::remove(bank);
    m_progress = TamvexTest::CRecordingProgress();
    m_progress.m_cancelWhen = [&](size_t reports) {
      // Report 20 of 52 falls well after the check at the start and well before the archive step,
      // where the new file must be noticed.
      if (reports == 20) {
        c.appear();
      }
      return false;
    };
    m_manager->BankUpload(0, ToWx(bank));
    ASSERT_TRUE(RunToEnd());
    ExpectFailedRun("Get Bank", "Get Bank failed: Unable to create archive " + bank.string() +
                                    ": Already exists");
    // The link is tested first: it dangles, so there is nothing to read through it, and the ||
    // then skips the reading.
    EXPECT_TRUE(fs::is_symlink(bank) || TamvexTest::ReadBytes(bank) == "someone else's");
    // Just the file or link that appeared is in the folder, so a partly written archive beside the
    // target would be found here.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_files), fs::directory_iterator()), 1);
  }
}

TEST_F(Transfer, AReplacedBankFileKeepsItsMode) {
  FillBank(0);
  const fs::path bank = m_files / "Live.tvx_bank";
  TamvexTest::WriteBytes(bank, "the old bank");
  // Mode 0600 is narrower than what a new file gets under the usual umask. A replacement that took
  // the default mode would open the bank to other users, and the comparison at the end would show
  // it.
  fs::permissions(bank, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  m_manager->BankUpload(0, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Bank 1 saved to file Live.");
  EXPECT_EQ(ReadBank(bank).size(), 50u);
  EXPECT_EQ(fs::status(bank).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Whatever another user plants in the shared folders, under the names the
// work folder used to have or under names of its present form, a transfer
// gets a folder of its own.
TEST_F(Transfer, ASquattedWorkFolderCannotBlockATransfer) {
  const std::string uid = std::to_string(::geteuid());
  // Both places a work folder may be made in get the same three obstacles: a link under the name
  // with the user's id, a FIFO under the name with this process's id and six characters, and a
  // plain file under the bare name. Opening the FIFO as a file could hang the run, which RunToEnd
  // would report.
  for (const fs::path& base : {m_temp.Tmp(), m_temp.Runtime()}) {
    fs::create_directory_symlink(m_scratch.Path(), base / (".bank_in_progress-" + uid));
    ASSERT_EQ(
        0,
        ::mkfifo((base / (".bank_in_progress-" + std::to_string(::getpid()) + "-AAAAAA")).c_str(),
                 0600));
    TamvexTest::WriteBytes(base / ".bank_in_progress", "planted");
  }
  FillBank(0, {4});
  const fs::path bank = m_files / "Live.tvx_bank";
  m_manager->BankUpload(0, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Bank 1 saved to file Live.");
  m_progress = TamvexTest::CRecordingProgress();
  // The file just made is sent back, so that the work folder of a Send Bank meets the same
  // obstacles as that of the Get Bank.
  m_manager->BankDownload(ToWx(bank), 1);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "File Live sent to Bank 2.");
  // Getting past the planted entries must not mean removing them. Both link and FIFO are looked at
  // without opening or following them.
  for (const fs::path& base : {m_temp.Tmp(), m_temp.Runtime()}) {
    EXPECT_TRUE(fs::is_symlink(base / (".bank_in_progress-" + uid)));
    EXPECT_TRUE(
        fs::is_fifo(base / (".bank_in_progress-" + std::to_string(::getpid()) + "-AAAAAA")));
    EXPECT_EQ(TamvexTest::ReadBytes(base / ".bank_in_progress"), "planted");
  }
}

TEST_F(Transfer, TheLeftoverOfACrashedRunGoesWithTheNextTransfer) {
  // A process that has ended: a child started and waited for.
  const pid_t gone = ::fork();
  // The child leaves by _exit, which skips the exit handlers and buffers it inherited from the
  // test process. Waiting for it then frees its process id; without the wait it would stay a
  // zombie, and its id would still look like that of a living process.
  if (gone == 0) {
    ::_exit(0);
  }
  ::waitpid(gone, nullptr, 0);
  // The name is built with the prefix the work folders use now and the id of the ended process,
  // which is what marks the folder as a leftover. The folder inside it makes the removal go more
  // than one level down.
  const fs::path leftover =
      m_temp.Base() / (std::string(CTempDir::kPrefix) + std::to_string(gone) + "-Crash1");
  fs::create_directories(leftover / "sub");
  TamvexTest::WriteBytes(leftover / "sub" / "Program 003.tvxp", "left behind");
  FillBank(0);
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(m_temp.WorkFolders().empty());
}

TEST_F(Transfer, AWorkFolderThatCannotBeMadeIsNamedWithTheReason) {
  // A runtime folder whose path leaves no room for a work folder's name,
  // which stops root as well as anyone.
  fs::path runtime = m_scratch.Path() / "run";
  // Grows the path in pieces of at most 200 characters, since a single name may not be longer than
  // 255. With PATH_MAX at 4096 it ends at 4076 or 4077, the slash of the last piece making the
  // difference. The path itself can still be created, but a slash and a name such as
  // ".bank_in_progress-1-AAAAAA", 27 characters together, brings it to 4103 or more.
  while (runtime.string().size() < PATH_MAX - 20) {
    runtime /= std::string(std::min<size_t>(200, PATH_MAX - 20 - runtime.string().size()), 'r');
  }
  fs::create_directories(runtime);
  // A runtime folder is meant to be open to its owner alone. With that mode set, the length is the
  // one thing left to stop the work folder.
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string shown = runtime.string();
  // A long path is shortened in the middle: its first 150 characters, three dots and its last 150,
  // 303 in place of more than 4000.
  const std::string text = "Unable to create temp dir in " + shown.substr(0, 150) + "..." +
                           shown.substr(shown.size() - 150) + ": Name too long";
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  // The bank file named here does not exist, yet the text is about the folder: the work folder is
  // made before the file is opened. The recorder is kept over both calls, hence four status texts,
  // and this kind of failure opens no error box.
  m_manager->BankDownload(ToWx(m_files / "Live.tvx_bank"), 0);
  EXPECT_EQ(m_progress.m_status,
            (std::vector<std::string>{"Getting bank...", text, "Sending bank...", text}));
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  EXPECT_EQ(m_progress.m_busy, 0);
  EXPECT_EQ(Drum().GetRequestCount(), 0u);
}

TEST_F(Transfer, SendBankPutsEachProgramAtTheLocationInItsOwnHeader) {
  // Twelve files whose names, archive order and stored bank say nothing about
  // where they go.
  const std::vector<unsigned> locations = {17, 0, 49, 3, 22, 8, 31, 45, 12, 5, 38, 26};
  std::vector<TamvexTest::SZipEntry> entries;
  // The name carries the position i and the header carries the location. The first entry is called
  // Program 000 but must land at location 17, so a manager that went by name or order would fail
  // below.
  for (size_t i = 0; i < locations.size(); ++i) {
    entries.push_back(ProgramEntry(ProgramEntryName(static_cast<unsigned>(i)),
                                   static_cast<int32_t>(locations[i]), MakeProgram(6, locations[i]),
                                   0x46));
  }
  // An emptied bank lets the final loop tell the twelve locations that were written from the 38
  // that must stay empty.
  for (unsigned location = 0; location < 50; ++location) {
    Drum().EraseProgram(0, location);
  }
  const fs::path bank = WriteBank("Live.tvx_bank", entries);
  m_manager->BankDownload(ToWx(bank), 0);
  ASSERT_TRUE(RunToEnd());

  EXPECT_EQ(m_progress.m_status,
            (std::vector<std::string>{"Sending bank...", "File Live sent to Bank 1."}));
  EXPECT_TRUE(m_progress.m_dialogs.empty());
  // The starting report and one after each of the twelve programs make 13, and the last program
  // brings it to 100. Unlike a Get Bank, there is no archive step to count at the end.
  EXPECT_EQ(m_progress.m_progress.size(), 13u);
  EXPECT_EQ(m_progress.m_progress.back(), 100.0f);
  EXPECT_EQ(Drum().GetRequestCount(), 12u);
  // Counted over the programs the file holds.
  ASSERT_EQ(m_progress.m_progressTexts.size(), 12u);
  EXPECT_EQ(m_progress.m_progressTexts.front(), "Sending bank 1: program 1 of 12");
  EXPECT_EQ(m_progress.m_progressTexts.back(), "Sending bank 1: program 12 of 12");
  for (unsigned location = 0; location < 50; ++location) {
    const auto held = Drum().GetProgram(0, location);
    const bool sent = std::find(locations.begin(), locations.end(), location) != locations.end();
    EXPECT_EQ(held.has_value(), sent) << location;
    // EXPECT does not stop the test, so the program is looked at only if there is one; reading an
    // empty optional would be undefined.
    if (sent && held) {
      EXPECT_EQ(*held, MakeProgram(6, location)) << location;
    }
  }
  EXPECT_TRUE(m_temp.WorkFolders().empty());
}

TEST_F(Transfer, GetBankThenSendBankIntoAnotherBankCopiesIt) {
  // The first and last locations are left empty, so the copy also shows that gaps at both ends of
  // a bank survive the way through a file.
  FillBank(3, {0, 49});
  const fs::path bank = m_files / "Copy.tvx_bank";
  m_manager->BankUpload(3, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  m_progress = TamvexTest::CRecordingProgress();
  // A Send Bank writes the programs in the file and leaves the other locations alone. Bank 5 must
  // therefore be emptied first, or an old program at location 0 or 49 would make the banks differ.
  // Two empty locations compare as equal below.
  for (unsigned location = 0; location < 50; ++location) {
    Drum().EraseProgram(5, location);
  }
  m_manager->BankDownload(ToWx(bank), 5);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "File Copy sent to Bank 6.");
  for (unsigned location = 0; location < 50; ++location) {
    EXPECT_EQ(Drum().GetProgram(5, location), Drum().GetProgram(3, location)) << location;
  }
}

TEST_F(Transfer, SendBankToProtectedMemory) {
  Configure([](Emulator::SSettings& s) { s.memoryProtected = true; });
  const fs::path bank =
      WriteBank("Live.tvx_bank", {ProgramEntry(ProgramEntryName(0), 0, MakeProgram(0, 0))});
  m_manager->BankDownload(ToWx(bank), 0);
  ASSERT_TRUE(RunToEnd());
  // The drum refused the first program: nothing of the file is on it.
  ExpectFailedRun("Send Bank",
                  "Send Bank failed: Memory is protected. Nothing was sent: bank 1 is as before.");
}

TEST_F(Transfer, ASendBankThatFailsPartWayLeavesWhatWasSent) {
  std::vector<TamvexTest::SZipEntry> entries;
  for (unsigned location = 0; location < 6; ++location) {
    entries.push_back(ProgramEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                   MakeProgram(7, location)));
  }
  for (unsigned location = 0; location < 50; ++location) {
    Drum().EraseProgram(1, location);
  }
  // The fourth request gets code 3, shown as "Checksum error". Requests 1 to 3 stored locations 0
  // to 2, which the text counts as "up to location 3". As a refusal is not repeated, the drum ends
  // with 3 programs and 4 requests.
  Configure([](Emulator::SSettings& s) {
    s.fault = Emulator::SSettings::EFault::kAckCode;
    s.faultAt = 4;
    s.faultAckCode = 3;
  });
  m_manager->BankDownload(ToWx(WriteBank("Live.tvx_bank", entries)), 1);
  ASSERT_TRUE(RunToEnd());
  // The fourth was refused; the three before it are stored.
  ExpectFailedRun("Send Bank",
                  "Send Bank failed: Checksum error. Bank 2 now holds the file's programs up to "
                  "location 3; the rest are as before.");
  unsigned stored = 0;
  for (unsigned location = 0; location < 50; ++location) {
    stored += Drum().GetProgram(1, location).has_value() ? 1 : 0;
  }
  EXPECT_EQ(stored, 3u);
  EXPECT_EQ(Drum().GetRequestCount(), 4u);
}

// The one end-to-end run that waits for the real reply time-out.
TEST_F(Transfer, TheDrumStaysSilentOnADownload) {
  // Gives no time-out, so the manager uses its own default. The new manager is built before the
  // assignment destroys the old one, so for a moment both exist on the same port.
  m_manager = std::make_unique<CManager>(m_connection.Port(), m_progress);
  Configure([](Emulator::SSettings& s) { s.silence = Emulator::SSettings::ESilence::kProgDump; });
  const fs::path bank =
      WriteBank("Live.tvx_bank", {ProgramEntry(ProgramEntryName(0), 0, MakeProgram(0, 0))});
  // The clock starts before the call, so the whole wait lies within the measured time. Only a
  // lower bound is checked: a slow machine may take longer, but a run that ends sooner did not
  // wait for the full time-out.
  const auto start = std::chrono::steady_clock::now();
  m_manager->BankDownload(ToWx(bank), 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(5000));
  // An unanswered store may or may not have been made.
  ExpectFailedRun("Send Bank",
                  "Send Bank failed: No reply from drum. Bank 1 is as before, except perhaps "
                  "location 1.");
  EXPECT_EQ(Drum().GetRequestCount(), 1u);
}

// Fifty is the largest number of files accepted; the same bank with one more is refused in the
// next test.
TEST_F(Transfer, SendBankAcceptsFiftyFiles) {
  std::vector<TamvexTest::SZipEntry> entries;
  for (unsigned location = 0; location < 50; ++location) {
    entries.push_back(ProgramEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                   MakeProgram(2, location)));
  }
  m_manager->BankDownload(ToWx(WriteBank("Fifty.tvx_bank", entries)), 2);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "File Fifty sent to Bank 3.");
  EXPECT_EQ(Drum().GetRequestCount(), 50u);
}

// A file that would not send whole is refused, with the reason, before
// anything goes to the drum.
TEST_F(Transfer, SendBankRefusesAFileThatWouldNotSendWhole) {
  // A bank file of one program for each of these locations.
  const auto bankFor = [&](const std::string& name, const std::vector<int32_t>& locations) {
    std::vector<TamvexTest::SZipEntry> entries;
    for (size_t i = 0; i < locations.size(); ++i) {
      entries.push_back(ProgramEntry(ProgramEntryName(static_cast<unsigned>(i)), locations[i],
                                     MakeProgram(0, 1)));
    }
    return WriteBank(name, entries);
  };
  std::vector<TamvexTest::SZipEntry> fiftyOne;
  for (unsigned location = 0; location < 50; ++location) {
    fiftyOne.push_back(ProgramEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                    MakeProgram(2, location)));
  }
  // The extra file also wants location 0, which is already taken. The expected text speaks of 51
  // files, so the number is checked before the destinations.
  fiftyOne.push_back(ProgramEntry("Extra.tvxp", 0, MakeProgram(2, 0)));
  std::string broken = ProgramFileBytes(0x40, 2, 0, MakeProgram(0, 2).data);
  // One bit is flipped after the checksum was worked out, so the size and form of the file stay
  // right and only the checksum can tell.
  broken[30] = static_cast<char>(broken[30] ^ 0x01);
  const fs::path notes = m_files / "notes.txt";
  TamvexTest::WriteBytes(notes, "not a bank at all");
  const fs::path readme =
      WriteBank("Readme.tvx_bank", {StoredEntry("README", "no dot in the name")});
  const fs::path missing = m_files / "missing.tvx_bank";
  const std::string problem = "There was a problem with the bank archive:\n\n";
  struct SCase {
    const char* name;
    fs::path file;
    std::string text;
  };
  // Two ways of counting meet in these texts: a clash at location 4 is reported as destination 5,
  // while a location out of range is shown as stored, 50 or -1. In the case of the broken file the
  // first entry is good, so the refusal also shows that nothing is sent before every entry has
  // been checked.
  const SCase cases[] = {
      {"no archive", notes,
       "Unable to read bank file " + notes.string() + ": Bank archive seems corrupt"},
      {"no program files", readme,
       "Unable to read bank file " + readme.string() + ": No files in archive"},
      {"no file", missing,
       "Unable to read bank file " + missing.string() + ": No such file or folder"},
      {"51 program files", WriteBank("FiftyOne.tvx_bank", fiftyOne),
       "Bank archive contains too many files (51, max is 50)"},
      {"two files for location 4", bankFor("Twice.tvx_bank", {1, 4, 9, 4}),
       problem + "Several programs want program destination 5"},
      {"location 50", bankFor("Past.tvx_bank", {0, 50}),
       problem + "Program meta data is invalid (entry 50 >= 50)"},
      {"location -1", bankFor("Before.tvx_bank", {-1}),
       problem + "Program meta data is invalid (entry -1 >= 50)"},
      // The entry is named, not where it was unpacked.
      {"a broken program file",
       WriteBank("Broken.tvx_bank", {ProgramEntry(ProgramEntryName(1), 1, MakeProgram(0, 1)),
                                     StoredEntry(ProgramEntryName(2), broken)}),
       "Unable to open file " + ProgramEntryName(2) + ": Checksum error (File seems broken)"},
      // The drum keeps programs of up to 256 bytes; one frame to it carries 245.
      {"a program too large to send",
       WriteBank("Large.tvx_bank", {ProgramEntry(ProgramEntryName(0), 0, MakeProgram(0, 0, 252))}),
       problem + "Program 000.tvxp: Program too large (252 bytes, max is 245)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_progress = TamvexTest::CRecordingProgress();
    m_manager->BankDownload(ToWx(c.file), 0);
    ExpectRefusedBeforeSending(c.text);
  }
}

// Every location of every bank, as the drum holds it.
std::vector<std::optional<Emulator::SProgram>> MemoryOf(const Emulator::CDrum& drum) {
  std::vector<std::optional<Emulator::SProgram>> memory;
  // Location l of bank b ends up at index b * 50 + l in a list of 400, so location 2 of bank 3 is
  // entry 152. AGoodButUnusualBankIsSentWhole relies on this order.
  for (unsigned bank = 0; bank < 8; ++bank) {
    for (unsigned location = 0; location < 50; ++location) {
      memory.push_back(drum.GetProgram(bank, location));
    }
  }
  return memory;
}

// A bank that would not send whole never reaches the drum at all.
TEST_F(Transfer, AHostileBankChangesNothingOnTheDrum) {
  for (const TamvexTest::SBankCase& c : TamvexTest::HostileBanks()) {
    SCOPED_TRACE(c.name);
    m_progress = TamvexTest::CRecordingProgress();
    Drum().ResetRequestCount();
    const fs::path bank = m_files / "Hostile.tvx_bank";
    TamvexTest::WriteBytes(bank, TamvexTest::BankBytes(c));
    const auto before = MemoryOf(Drum());
    m_manager->BankDownload(ToWx(bank), 3);
    // Two texts, the opening one and the refusal, must be there before the second is read by its
    // index.
    ASSERT_EQ(m_progress.m_status.size(), 2u);
    EXPECT_TRUE(TamvexTest::IsRefusal(m_progress.m_status[1], c, bank.string()))
        << m_progress.m_status[1];
    EXPECT_EQ(m_progress.m_busy, 0);
    EXPECT_EQ(Drum().GetRequestCount(), 0u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two lists of 400 programs; the
    // name of the case comes from the trace.
    EXPECT_TRUE(MemoryOf(Drum()) == before);
  }
}

// What the check lets through is sent whole: every program to its place,
// every other location as it was.
TEST_F(Transfer, AGoodButUnusualBankIsSentWhole) {
  for (const TamvexTest::SBankCase& c : TamvexTest::GoodBanks()) {
    SCOPED_TRACE(c.name);
    m_progress = TamvexTest::CRecordingProgress();
    // Fills the target bank anew for each case and only then takes the picture of the memory, so
    // what an earlier case wrote cannot pass for the work of this one.
    FillBank(3);
    const auto before = MemoryOf(Drum());
    const fs::path bank = m_files / "Good.tvx_bank";
    TamvexTest::WriteBytes(bank, TamvexTest::BankBytes(c));
    m_manager->BankDownload(ToWx(bank), 3);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_progress.LastStatus(), "File Good sent to Bank 4.");
    EXPECT_TRUE(m_progress.m_dialogs.empty());
    // The expected memory is the old one with just the listed writes laid over it: a write to
    // location 7 replaces entry 3 * 50 + 7 = 157. A program sent to a wrong place fails twice
    // over, where it landed and where it is missing.
    auto expected = before;
    for (const auto& [location, program] : c.writes) {
      Emulator::SProgram held;
      held.extra = program.extra;
      held.data = program.data;
      expected[3 * 50 + location] = held;
    }
    EXPECT_TRUE(MemoryOf(Drum()) == expected);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
}

TEST_F(Transfer, AfterARunEndsTheNextOneIsAccepted) {
  Configure([](Emulator::SSettings& s) { s.silence = Emulator::SSettings::ESilence::kProgDump; });
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  // Makes sure that the first run really failed; otherwise the second would show nothing about
  // starting again after a failure.
  ASSERT_EQ(m_progress.m_dialogs.size(), 1u);

  Drum().Configure(Emulator::SSettings());
  m_progress = TamvexTest::CRecordingProgress();
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Bank 1 saved to file Live.");
  EXPECT_TRUE(fs::exists(m_files / "Live.tvx_bank"));
}

// A drum that answers after the reply time-out: its late answer reaches the
// next run while that one waits for another location, and must not be taken
// for it.
TEST_F(Transfer, ALateReplyOfAnEndedRunIsNotTakenForAnotherLocation) {
  FillBank(0);
  // An answer after 1600 ms comes too late for the time-out of the manager used here. The first
  // run fails on its first request while the drum still has the answer to send.
  Configure([](Emulator::SSettings& s) { s.latency = std::chrono::milliseconds(1600); });
  m_manager->BankUpload(0, ToWx(m_files / "First.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(m_progress.LastStatus(), "Get Bank failed: No reply from drum");

  // Fifty answers of 60 ms each keep the second run going for about 3000 ms, longer than the whole
  // delay of the late one, which therefore arrives while this run is waiting. The late answer
  // holds location 0, so accepted for another location it would show as a wrong number or wrong
  // data below.
  Configure([](Emulator::SSettings& s) { s.latency = std::chrono::milliseconds(60); });
  m_progress = TamvexTest::CRecordingProgress();
  const fs::path bank = m_files / "Second.tvx_bank";
  m_manager->BankUpload(0, ToWx(bank));
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(m_progress.LastStatus(), "Bank 1 saved to file Second.");
  const auto programs = ReadBank(bank);
  ASSERT_EQ(programs.size(), 50u);
  for (unsigned location = 0; location < 50; ++location) {
    const TamvexTest::SProgramFile& file = programs.at(ProgramEntryName(location));
    EXPECT_EQ(file.program, static_cast<int32_t>(location));
    EXPECT_EQ(file.data, MakeProgram(0, location).data) << location;
  }
}

// Replies lost, damaged or doubled on the way: a request goes again (at most
// twice) and the run ends as if nothing had happened, with the number of
// repeats beside its text. The first request of a run is not repeated after
// a time-out: nothing says yet that the drum is there.
TEST_F(Transfer, LostDamagedAndDoubledRepliesAreGotOver) {
  using EFault = Emulator::SSettings::EFault;
  // The fault begins with request number at and strikes count requests in a row, repeats included.
  // The column requests is what the drum has counted at the end.
  struct SCase {
    const char* name;
    bool get;
    EFault fault;
    unsigned at;
    unsigned count;
    unsigned repeats;
    unsigned requests;
    const char* failure;  // null: the run succeeds
  };
  // A reply lost at request 7 is asked for again as request 8, which makes 51 in all. Losing that
  // one too costs request 9, so 52. If 7, 8 and 9 all fail, the run gives up after 6 + 3 = 9
  // requests with 2 repeats. A doubled reply costs nothing, so 50.
  const SCase cases[] = {
      {"a reply lost", true, EFault::kNoReply, 7, 1, 1, 51, nullptr},
      {"a reply damaged", true, EFault::kBadCheck, 7, 1, 1, 51, nullptr},
      {"a reply twice", true, EFault::kDuplicate, 7, 1, 0, 50, nullptr},
      {"a reply lost, then its repeat's", true, EFault::kNoReply, 7, 2, 2, 52, nullptr},
      {"an acknowledgement lost", false, EFault::kNoReply, 10, 1, 1, 51, nullptr},
      {"an acknowledgement damaged", false, EFault::kBadCheck, 10, 1, 1, 51, nullptr},
      {"an acknowledgement twice", false, EFault::kDuplicate, 10, 1, 0, 50, nullptr},
      {"the last reply damaged", true, EFault::kBadCheck, 50, 1, 1, 51, nullptr},
      {"three replies to one request lost", true, EFault::kNoReply, 7, 3, 2, 9,
       "Get Bank failed: No reply from drum"},
      // The drum stored the seventh; its acknowledgements did not come through.
      {"three acknowledgements to one request damaged", false, EFault::kBadCheck, 7, 3, 2, 9,
       "Send Bank failed: No reply from drum. Bank 6 now holds the file's programs up to location "
       "6, perhaps also location 7; the rest are as before."},
      {"the first reply of the run lost", true, EFault::kNoReply, 1, 1, 0, 1,
       "Get Bank failed: No reply from drum"},
      // A damaged reply is one: the drum is there.
      {"the first reply of the run damaged", true, EFault::kBadCheck, 1, 1, 1, 51, nullptr},
  };
  std::vector<TamvexTest::SZipEntry> entries;
  for (unsigned location = 0; location < 50; ++location) {
    entries.push_back(ProgramEntry(ProgramEntryName(location), static_cast<int32_t>(location),
                                   MakeProgram(4, location)));
  }
  const fs::path sent = WriteBank("Sent.tvx_bank", entries);
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.get ? "Get Bank, " : "Send Bank, ") + c.name);
    // The bank to be read, the bank to be written and the request count are put back for each
    // case. Bank 3 on the drum and the file sent to bank 5 hold different programs, so one cannot
    // be mistaken for the other.
    FillBank(3);
    for (unsigned location = 0; location < 50; ++location) {
      Drum().EraseProgram(5, location);
    }
    m_progress = TamvexTest::CRecordingProgress();
    Drum().ResetRequestCount();
    Configure([&](Emulator::SSettings& s) {
      s.fault = c.fault;
      s.faultAt = c.at;
      s.faultCount = c.count;
    });
    const fs::path got = m_files / "Got.tvx_bank";
    fs::remove(got);
    if (c.get) {
      m_manager->BankUpload(3, ToWx(got));
    } else {
      m_manager->BankDownload(ToWx(sent), 5);
    }
    ASSERT_TRUE(RunToEnd());
    // The list gets one entry per run, so this also checks that the run reported its repeats just
    // once.
    EXPECT_EQ(m_progress.m_repeats, std::vector<unsigned>{c.repeats});
    EXPECT_EQ(m_manager->GetRepeatCount(), c.repeats);
    // While it runs, the step says a request without an answer goes again.
    std::vector<std::string> askedAgain;
    for (const std::string& text : m_progress.m_progressTexts) {
      // Searching backwards from position 0 can match only at the start of the text, so this keeps
      // the texts that begin with these words.
      if (text.rfind("No answer: asking again", 0) == 0) {
        askedAgain.push_back(text);
      }
    }
    std::vector<std::string> expected;
    // Only a lost reply brings up this text; a damaged one is repeated without it, so for other
    // faults the loop does not start. The first send is number 1: two repeats give "2 of 3" and "3
    // of 3", and no repeats give nothing.
    for (unsigned send = 2; c.fault == EFault::kNoReply && send < 2 + c.repeats; ++send) {
      expected.push_back("No answer: asking again (" + std::to_string(send) + " of 3)");
    }
    EXPECT_EQ(askedAgain, expected);
    EXPECT_EQ(Drum().GetRequestCount(), c.requests);
    if (c.failure) {
      ExpectFailedRun(c.get ? "Get Bank" : "Send Bank", c.failure);
      continue;
    }
    EXPECT_TRUE(m_progress.m_dialogs.empty());
    if (c.get) {
      EXPECT_EQ(m_progress.LastStatus(), "Bank 4 saved to file Got.");
      const auto programs = ReadBank(got);
      ASSERT_EQ(programs.size(), 50u);
      for (unsigned location = 0; location < 50; ++location) {
        const TamvexTest::SProgramFile& file = programs.at(ProgramEntryName(location));
        EXPECT_EQ(file.program, static_cast<int32_t>(location));
        EXPECT_EQ(file.data, MakeProgram(3, location).data) << location;
      }
    } else {
      EXPECT_EQ(m_progress.LastStatus(), "File Sent sent to Bank 6.");
      for (unsigned location = 0; location < 50; ++location) {
        EXPECT_EQ(Drum().GetProgram(5, location), MakeProgram(4, location)) << location;
      }
    }
  }
}

// What a real rig does to the drum's replies: real-time bytes among them
// (also inside them), replies in small packets, a cut-off message before
// them, replies lost, doubled or damaged, and all of that at once. Send Bank
// and Get Bank of a full bank get through each, with the drum's memory and the
// bank file as they should be.
TEST_F(Transfer, AFullBankGetsThroughEveryKnobOfARealRig) {
  using EFault = Emulator::SSettings::EFault;
  using SFault = Emulator::SSettings::SFault;
  // Faults on requests of their own, away from a run's first request (which
  // is not repeated after a time-out).
  const std::vector<SFault> lostDoubledDamaged = {
      {EFault::kNoReply, 9, 1, 0}, {EFault::kDuplicate, 21, 1, 0}, {EFault::kBadCheck, 33, 1, 0}};
  struct SCase {
    const char* name;
    std::function<void(Emulator::SSettings&)> knobs;
    unsigned repeats;  // in each run
  };
  const SCase cases[] = {
      {"active sensing", [](auto& s) { s.activeSensing = true; }, 0},
      {"clock", [](auto& s) { s.clock = true; }, 0},
      {"packets of 3 bytes", [](auto& s) { s.packetSize = 3; }, 0},
      {"a cut-off message before every reply",
       [](auto& s) {
         // Starting at request 1 and lasting for 1000, this fault reaches every request of a run,
         // repeats too.
         s.moreFaults = {{EFault::kInterrupted, 1, 1000, 0}};
       },
       0},
      {"a reply lost",
       [](auto& s) {
         s.moreFaults = {{EFault::kNoReply, 9, 1, 0}};
       },
       1},
      {"a reply doubled",
       [](auto& s) {
         s.moreFaults = {{EFault::kDuplicate, 9, 1, 0}};
       },
       0},
      {"a reply damaged",
       [](auto& s) {
         s.moreFaults = {{EFault::kBadCheck, 9, 1, 0}};
       },
       1},
      {"everything at once",
       [&](auto& s) {
         s.activeSensing = true;
         s.clock = true;
         s.packetSize = 3;
         // These three faults sit on the odd requests 9, 21 and 33 and the cut-off messages on the
         // even ones from 2 to 50, so no request has two. The lost 9 and the damaged 33 cost a
         // repeat each, which gives the 2 of this case. The repeats go out as requests 10 and 34
         // and meet a cut-off message themselves.
         s.moreFaults = lostDoubledDamaged;
         // A cut-off message before the reply of every other request.
         for (unsigned at = 2; at <= 50; at += 2) {
           s.moreFaults.insert(s.moreFaults.begin(), SFault{EFault::kInterrupted, at, 1, 0});
         }
       },
       2},
  };
  const fs::path sent = m_files / "Full.tvx_bank";
  TamvexTest::WriteBytes(sent, TamvexTest::FullBankFile());
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned location = 0; location < 50; ++location) {
      Drum().EraseProgram(4, location);
    }
    Configure(c.knobs);
    Drum().ResetRequestCount();
    m_progress = TamvexTest::CRecordingProgress();
    m_manager->BankDownload(ToWx(sent), 4);
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(m_progress.m_dialogs.empty()) << m_progress.LastStatus();
    EXPECT_EQ(m_progress.LastStatus(), "File Full sent to Bank 5.");
    EXPECT_EQ(m_progress.m_repeats, std::vector<unsigned>{c.repeats});
    for (unsigned location = 0; location < 50; ++location) {
      const auto program = Drum().GetProgram(4, location);
      ASSERT_TRUE(program) << location;
      EXPECT_EQ(program->extra, TamvexTest::FullBankProgram(location).extra) << location;
      EXPECT_EQ(program->data, TamvexTest::FullBankProgram(location).data) << location;
    }

    // The faults are placed by request number, so setting the count back to 0 makes the same ones
    // strike again in the Get Bank. That is why both runs must end with the same number of
    // repeats.
    Drum().ResetRequestCount();
    m_progress = TamvexTest::CRecordingProgress();
    const fs::path got = m_files / "Got.tvx_bank";
    // Without this, a run that saved nothing could pass with the file of the case before.
    fs::remove(got);
    m_manager->BankUpload(4, ToWx(got));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(m_progress.m_dialogs.empty()) << m_progress.LastStatus();
    EXPECT_EQ(m_progress.LastStatus(), "Bank 5 saved to file Got.");
    EXPECT_EQ(m_progress.m_repeats, std::vector<unsigned>{c.repeats});
    const auto programs = ReadBank(got);
    ASSERT_EQ(programs.size(), 50u);
    for (unsigned location = 0; location < 50; ++location) {
      const TamvexTest::SProgramFile& file = programs.at(ProgramEntryName(location));
      EXPECT_EQ(file.program, static_cast<int32_t>(location));
      EXPECT_EQ(file.bank, 0x44u);
      EXPECT_EQ(file.extra, TamvexTest::FullBankProgram(location).extra) << location;
      EXPECT_EQ(file.data, TamvexTest::FullBankProgram(location).data) << location;
    }
  }
}

// A drum that is there but never answers, while it sends active sensing and
// the clock all the time: its real-time bytes are no answer, so the run
// still ends after one time-out, with no repeat.
TEST_F(Transfer, ASilentDrumThatSendsRealTimeBytesFailsAfterOneTimeOut) {
  Configure([](Emulator::SSettings& s) {
    // Program dumps alone are silenced in the other tests; here the drum answers nothing at all.
    // If its real-time bytes were taken as a sign that it is there, the request would go out three
    // times instead of once.
    s.silence = Emulator::SSettings::ESilence::kAll;
    s.activeSensing = true;
    s.clock = true;
  });
  m_manager->BankUpload(0, ToWx(m_files / "Silent.tvx_bank"));
  ASSERT_TRUE(RunToEnd());
  ExpectFailedRun("Get Bank", "Get Bank failed: No reply from drum");
  EXPECT_EQ(m_progress.m_repeats, std::vector<unsigned>{0});
  EXPECT_EQ(Drum().GetRequestCount(), 1u);
  EXPECT_FALSE(fs::exists(m_files / "Silent.tvx_bank"));
}

TEST_F(Transfer, DestroyingTheManagerDuringARunEndsItQuietly) {
  FillBank(0);
  m_progress.m_cancelWhen = [&](size_t reports) {
    // Four programs are in at report 5, so the work folder has files in it when the manager is
    // destroyed.
    if (reports == 5) {
      // Leave the call first: the manager goes while a request is outstanding.
      wxTheApp->CallAfter([&] { m_manager.reset(); });
    }
    return false;
  };
  m_manager->BankUpload(0, ToWx(m_files / "Live.tvx_bank"));
  // The condition is the destruction itself: RunToEnd would wait for an end that this run does not
  // report.
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !m_manager; }, milliseconds(10000)));
  const size_t calls = m_progress.m_calls.size();
  // Keeps the event loop turning after the manager is gone, so that a reply or timer still under
  // way would have time to arrive. A call to the recorder in these 1500 ms would raise the count
  // taken just before.
  TamvexTest::RunEventLoopFor(milliseconds(1500));
  EXPECT_EQ(m_progress.m_calls.size(), calls);
  // Ending quietly means that not even the return to the ready state is reported, while the work
  // folder is still cleared away.
  EXPECT_EQ(m_progress.m_ready, 0);
  EXPECT_TRUE(m_temp.WorkFolders().empty());
  EXPECT_FALSE(fs::exists(m_files / "Live.tvx_bank"));
}

}  // namespace
