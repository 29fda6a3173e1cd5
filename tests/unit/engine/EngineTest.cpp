// The engine's bank flows without a display: the dialogs are a recording
// fake that answers as the test says, the drum is one of the test's own
// behind the built-in device.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "connection/Connection.h"
#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "engine/Engine.h"
#include "engine/IBankDialogs.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "support/ConsoleEventLoop.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/emulator/OwnBuiltinDrum.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/RecordingProgress.h"

namespace {

using namespace std::chrono_literals;
using TamvexTest::ToWx;

// Bank dialogs that record how they were preset and answer with the choice
// the test gave, or as cancelled.
class CFakeDialogs : public IBankDialogs {
public:
  struct SRun {
    std::string dialog;  // "get" or "send"
    wxString folder;
    int bank;
    wxString file;  // preset (send only)
  };

  bool RunBankUpload(const wxString& folder, int bank, SChoice* choice) override {
    m_runs.push_back({"get", folder, bank, wxString()});
    return Answer(choice);
  }
  bool RunBankDownload(const wxString& folder, int bank, const wxString& file,
                       SChoice* choice) override {
    m_runs.push_back({"send", folder, bank, file});
    return Answer(choice);
  }
  bool RunDrumBackup(const wxString& folder, SDrumChoice* choice) override {
    m_runs.push_back({"backup", folder, 0, wxString()});
    return AnswerDrum(choice);
  }
  bool RunDrumRestore(const wxString& folder, SDrumChoice* choice) override {
    m_runs.push_back({"restore", folder, 0, wxString()});
    return AnswerDrum(choice);
  }

  bool m_confirm = true;
  SChoice m_answer;
  // What happens as the user confirms, such as another program writing a
  // file where the user chose to save.
  std::function<void()> m_onConfirm;
  SDrumChoice m_drumAnswer;
  std::vector<SRun> m_runs;

private:
  bool Answer(SChoice* choice) const {
    if (m_confirm) {
      *choice = m_answer;
      if (m_onConfirm) {
        m_onConfirm();
      }
    }
    return m_confirm;
  }
  bool AnswerDrum(SDrumChoice* choice) const {
    if (m_confirm) {
      *choice = m_drumAnswer;
    }
    return m_confirm;
  }
};

class EngineFlows : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    m_drum = std::make_unique<TamvexTest::COwnBuiltinDrum>();
    m_stream =
        Connection::OpenPortPair(Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName,
                                                         Emulator::kBuiltinDeviceName, 8, 2048),
                                 m_port);
    ASSERT_TRUE(m_stream && m_stream->IsOpen());
  }
  void TearDown() override {
    m_engine.reset();
    Connection::ClosePortPair(m_port, m_stream);
    m_drum.reset();
  }

  // A new engine, run until its handshake has ended. Its safety copies go
  // into a folder of the test's own.
  void Connect(const wxString& folder) {
    Connection::SSettings settings;
    settings.backupsFolder = ToWx(m_backups);
    m_engine = std::make_unique<CEngine>(nullptr, m_port, m_progress, m_dialogs, folder, settings);
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return m_progress.m_status.size() >= 2; }, 5s));
    ASSERT_EQ(m_progress.LastStatus(), "Ready to roll");
  }
  void WaitForTransferEnd(int ends) {
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return m_progress.m_ready == ends; }, 30s));
  }
  Emulator::CDrum& Drum() { return m_drum->Drum(); }

  size_t CopiesIn(const std::filesystem::path& folder) const {
    return std::filesystem::is_directory(folder)
               ? static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                   std::filesystem::directory_iterator()))
               : 0;
  }

  TamvexTest::CPrivateTempDir m_temp;
  TamvexTest::CScratchDir m_scratch;
  std::filesystem::path m_backups = m_scratch.Path() / "backups";
  std::unique_ptr<TamvexTest::COwnBuiltinDrum> m_drum;
  Ivra::Port::CPortMIDI m_port;
  std::unique_ptr<Ivra::MIDI::CStream> m_stream;
  TamvexTest::CRecordingProgress m_progress;
  CFakeDialogs m_dialogs;
  std::unique_ptr<CEngine> m_engine;
};

TEST_F(EngineFlows, GetBankThenSendBankGoWhereTheDialogsSaidAndRememberIt) {
  const std::filesystem::path other = m_scratch.Path() / "other";
  std::filesystem::create_directories(other);
  Connect("/start");

  // Get Bank of the third bank into a file of another folder.
  m_dialogs.m_answer = {ToWx(other), 2, ToWx(other / "mine.tvx_bank")};
  m_engine->BankUpload();
  ASSERT_EQ(m_dialogs.m_runs.size(), 1u);
  EXPECT_EQ(m_dialogs.m_runs[0].dialog, "get");
  EXPECT_EQ(m_dialogs.m_runs[0].folder, "/start");
  EXPECT_EQ(m_dialogs.m_runs[0].bank, 0);
  WaitForTransferEnd(1);
  EXPECT_EQ(m_progress.LastStatus(), "Bank 3 saved to file mine.");
  EXPECT_EQ(m_engine->GetWorkingDir(), ToWx(other));
  size_t inBank = 0;
  for (unsigned location = 0; location < 50; ++location) {
    inBank += Drum().GetProgram(2, location) ? 1 : 0;
  }
  ASSERT_GT(inBank, 0u);
  EXPECT_EQ(TamvexTest::ReadBank(other / "mine.tvx_bank").size(), inBank);

  // Send Bank starts where Get Bank ended, with its bank, and sends the file
  // into the bank the user chose then.
  for (unsigned location = 0; location < 50; ++location) {
    Drum().EraseProgram(4, location);
  }
  m_dialogs.m_answer = {ToWx(other), 4, ToWx(other / "mine.tvx_bank")};
  m_engine->BankDownload();
  ASSERT_EQ(m_dialogs.m_runs.size(), 2u);
  EXPECT_EQ(m_dialogs.m_runs[1].dialog, "send");
  EXPECT_EQ(m_dialogs.m_runs[1].folder, ToWx(other));
  EXPECT_EQ(m_dialogs.m_runs[1].bank, 2);
  EXPECT_EQ(m_dialogs.m_runs[1].file, "") << "nothing preset";
  WaitForTransferEnd(2);
  EXPECT_EQ(m_progress.LastStatus(), "File mine sent to Bank 5.");
  for (unsigned location = 0; location < 50; ++location) {
    EXPECT_EQ(Drum().GetProgram(4, location).has_value(),
              Drum().GetProgram(2, location).has_value())
        << location;
  }
}

// The save dialog's "File Exists" answer goes with the file to Get Bank: a
// file the user agreed to replace is replaced (keeping its mode), one that
// appears after the user chose a new name is not, be it before the transfer
// or during it.
TEST_F(EngineFlows, GetBankReplacesOnlyWhatTheUserAgreedToReplace) {
  namespace fs = std::filesystem;
  const fs::path bank = m_scratch.Path() / "Live.tvx_bank";
  const std::string refused = "Unable to create archive " + bank.string() + ": Already exists";
  const struct {
    const char* name;
    bool replace;
    bool before;  // the file is there before the dialog opens
    bool atConfirm;
    size_t duringAt;  // written at this progress report; 0 never
    std::string status;
    bool replaced;
  } cases[] = {
      {"agreed to replace", true, true, false, 0, "Bank 1 saved to file Live.", true},
      {"appeared after a new name was chosen", false, false, true, 0, refused, false},
      {"appeared during the transfer", false, false, false, 10, "Get Bank failed: " + refused,
       false},
  };
  Connect(ToWx(m_scratch.Path()));
  int ends = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(bank);
    auto plant = [&] {
      TamvexTest::WriteBytes(bank, "the old bank");
      fs::permissions(bank, fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace);
    };
    if (c.before) {
      plant();
    }
    m_dialogs.m_answer = {ToWx(m_scratch.Path()), 0, ToWx(bank), c.replace};
    m_dialogs.m_onConfirm = c.atConfirm ? std::function<void()>(plant) : nullptr;
    const size_t reportsBefore = m_progress.m_progress.size();
    m_progress.m_cancelWhen = [&](size_t reports) {
      if (c.duringAt != 0 && reports == reportsBefore + c.duringAt) {
        plant();
      }
      return false;
    };
    const size_t before = m_progress.m_status.size();
    m_engine->BankUpload();
    if (c.atConfirm) {
      // Refused before the first program is fetched: no run.
      EXPECT_EQ(m_progress.m_ready, ends);
    } else {
      WaitForTransferEnd(++ends);
    }
    EXPECT_GT(m_progress.m_status.size(), before);
    EXPECT_EQ(m_progress.LastStatus(), c.status);
    if (c.replaced) {
      EXPECT_FALSE(TamvexTest::ReadBank(bank).empty());
    } else {
      EXPECT_EQ(TamvexTest::ReadBytes(bank), "the old bank");
    }
    EXPECT_EQ(fs::status(bank).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(m_temp.WorkFolders().empty());
  }
}

// The Send dialog's check box decides the safety copy; it goes into the
// engine's backups folder.
TEST_F(EngineFlows, SendBankMakesTheSafetyCopyTheDialogAskedFor) {
  const std::filesystem::path bank = m_scratch.Path() / "b.tvx_bank";
  Connect(ToWx(m_scratch.Path()));
  m_dialogs.m_answer = {ToWx(m_scratch.Path()), 1, ToWx(bank)};
  m_engine->BankUpload();
  WaitForTransferEnd(1);
  ASSERT_TRUE(std::filesystem::exists(bank));

  m_dialogs.m_answer.safetyCopy = false;
  m_engine->BankDownload();
  WaitForTransferEnd(2);
  EXPECT_EQ(m_progress.LastStatus(), "File b sent to Bank 2.");
  EXPECT_EQ(CopiesIn(m_backups), 0u);

  m_dialogs.m_answer.safetyCopy = true;
  m_engine->BankDownload(ToWx(bank));
  WaitForTransferEnd(3);
  EXPECT_EQ(m_progress.LastStatus().rfind(
                "File b sent to Bank 2. Its earlier programs are in 'Bank 2 before send ", 0),
            0u)
      << m_progress.LastStatus();
  ASSERT_EQ(CopiesIn(m_backups), 1u);
  EXPECT_EQ(m_engine->GetBackupsFolder(), ToWx(m_backups));
}

TEST_F(EngineFlows, BackUpDrumAndRestoreDrumGoWhereTheirDialogsSaid) {
  const std::filesystem::path folder = m_scratch.Path() / "drum";
  std::filesystem::create_directories(folder);
  Connect(ToWx(m_scratch.Path()));
  m_dialogs.m_drumAnswer.folder = ToWx(folder);
  m_engine->DrumBackup();
  ASSERT_EQ(m_dialogs.m_runs.size(), 1u);
  EXPECT_EQ(m_dialogs.m_runs[0].dialog, "backup");
  EXPECT_EQ(m_dialogs.m_runs[0].folder, ToWx(m_scratch.Path()));
  WaitForTransferEnd(1);
  EXPECT_EQ(m_progress.LastStatus(),
            "Banks 1 to 7 backed up into folder drum. Bank 8 is empty: no file for it.");

  // The same folder again: only when the dialog said its files may go.
  m_engine->DrumBackup();
  EXPECT_EQ(
      m_progress.LastStatus(),
      "Unable to create archive " + (folder / "Bank 1.tvx_bank").string() + ": Already exists");
  m_dialogs.m_drumAnswer.replace = true;
  m_engine->DrumBackup();
  WaitForTransferEnd(2);
  // The first run's summary, the refusal, this run's summary.
  ASSERT_EQ(m_progress.m_dialogs.size(), 3u);
  EXPECT_EQ(m_progress.m_dialogs[0].mode, IProgress::kDlgInfo);
  EXPECT_EQ(m_progress.m_dialogs[1].mode, IProgress::kDlgError);
  EXPECT_EQ(m_progress.m_dialogs[2].mode, IProgress::kDlgInfo);

  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "with safety copies" : "without");
    m_dialogs.m_drumAnswer.safetyCopy = copies;
    const int ends = m_progress.m_ready;
    m_engine->DrumRestore();
    EXPECT_EQ(m_dialogs.m_runs.back().dialog, "restore");
    WaitForTransferEnd(ends + 1);
    // Without the copies, what the drum held before is not known: every
    // location the files leave as they are is named.
    EXPECT_EQ(m_progress.LastStatus(),
              std::string("Banks 1 to 7 restored from folder drum. Bank 8 had no file there and is "
                          "as before.") +
                  (copies ? ""
                          : " A restore empties no location, so the drum keeps what it holds at "
                            "the locations that a file has no program for: bank 1 at locations "
                            "6, 17, 28, 39 and 50; bank 2 at locations 11, 22, 33 and 44; bank 3 "
                            "at locations 5, 16, 27, 38 and 49; bank 4 at locations 10, 21, 32 "
                            "and 43; bank 5 at locations 4, 15, 26, 37 and 48; bank 6 at "
                            "locations 9, 20, 31 and 42; bank 7 at locations 3, 14, 25, 36 and "
                            "47."));
    EXPECT_EQ(CopiesIn(m_backups), copies ? 7u : 0u);
  }
}

TEST_F(EngineFlows, ACancelledDialogStartsNothingAndChangesNothing) {
  Connect("/start");
  m_dialogs.m_confirm = false;
  m_engine->DrumBackup();
  m_engine->DrumRestore();
  m_dialogs.m_runs.clear();
  m_engine->BankUpload();
  m_engine->BankDownload("/dropped/notes.txt");
  ASSERT_EQ(m_dialogs.m_runs.size(), 2u);
  EXPECT_EQ(m_dialogs.m_runs[1].file, "/dropped/notes.txt") << "the dropped file is preset";
  EXPECT_EQ(m_dialogs.m_runs[1].folder, "/start");
  EXPECT_EQ(m_dialogs.m_runs[1].bank, 0);
  EXPECT_EQ(m_engine->GetWorkingDir(), "/start");
  EXPECT_EQ(m_progress.m_busy, 0);
  EXPECT_EQ(m_progress.LastStatus(), "Ready to roll");
  EXPECT_EQ(Drum().GetRequestCount(), 2u) << "the handshake's two queries, nothing more";
}

TEST_F(EngineFlows, NoDialogBeforeTheDrumIsFoundFit) {
  Emulator::SSettings tooOld;
  tooOld.progDumpVersion = 2;
  Drum().Configure(tooOld);
  m_engine = std::make_unique<CEngine>(nullptr, m_port, m_progress, m_dialogs, wxString());
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return m_progress.m_status.size() >= 2; }, 5s));
  EXPECT_EQ(m_progress.LastStatus(), "The OS in your drum is too old. Please upgrade.");
  m_engine->BankUpload();
  m_engine->BankDownload("/dropped/Bank 1.tvx_bank");
  m_engine->DrumBackup();
  m_engine->DrumRestore();
  EXPECT_TRUE(m_dialogs.m_runs.empty());
  EXPECT_EQ(m_progress.m_busy, 0);
}

// A Cancel or a port that went ends the run while its request still waits
// for the drum, in the run's own words; the reply that comes later changes
// nothing, and the next run works as any.
TEST_F(EngineFlows, AStoppedRunEndsAtOnceWhileARequestWaitsAndItsLateReplyIsIgnored) {
  const std::string gone = "MIDI input \"tamvex-drum:out\" is gone.";
  const struct {
    const char* what;
    bool send;
    std::string reason;
    std::string text;  // a regular expression
    bool errorBox;
  } cases[] = {
      {"Cancel of a Get Bank", false, "", "Get Bank cancelled", false},
      {"a port gone during a Get Bank", false, gone, "Get Bank failed: " + gone, true},
      // The first program is out: the drum may have stored it.
      {"Cancel of a Send Bank", true, "",
       "Send Bank cancelled\\. Bank 2 is as before, except perhaps location [0-9]+\\.", false},
      {"a port gone during a Send Bank", true, gone,
       "Send Bank failed: " + gone + " Bank 2 is as before, except perhaps location [0-9]+\\.",
       true},
  };
  Connect("/start");
  const wxString file = ToWx(m_scratch.Path() / "bank.tvx_bank");
  m_dialogs.m_answer = {ToWx(m_scratch.Path()), 0, file};
  m_engine->BankUpload();
  WaitForTransferEnd(1);
  // Every reply from now on comes well after the request: it is waiting
  // when the run is stopped.
  Emulator::SSettings slow;
  slow.latency = 400ms;
  Drum().Configure(slow);
  int runs = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_progress.m_dialogs.clear();
    m_dialogs.m_answer = {ToWx(m_scratch.Path()), 1, c.send ? file : ToWx(m_scratch.Path() / "x")};
    if (c.send) {
      m_dialogs.m_answer.safetyCopy = false;
      m_engine->BankDownload();
    } else {
      m_engine->BankUpload();
    }
    // The run's first request went out before the call returned.
    ASSERT_TRUE(m_engine->IsRunning());
    m_engine->StopRun(c.reason);
    ++runs;
    EXPECT_FALSE(m_engine->IsRunning());
    EXPECT_EQ(m_progress.m_ready, runs) << "ended by the stop itself";
    EXPECT_TRUE(std::regex_match(m_progress.LastStatus(), std::regex(c.text)))
        << m_progress.LastStatus();
    ASSERT_EQ(m_progress.m_dialogs.size(), c.errorBox ? 1u : 0u);
    if (c.errorBox) {
      EXPECT_EQ(m_progress.m_dialogs[0].message, m_progress.LastStatus());
      EXPECT_EQ(m_progress.m_dialogs[0].mode, IProgress::kDlgError);
    }
    // The late reply arrives and is no answer to anything.
    const size_t texts = m_progress.m_status.size();
    EXPECT_FALSE(TamvexTest::RunEventLoopUntil(
        [&] { return m_progress.m_status.size() > texts || m_progress.m_ready > runs; }, 1s));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.Path() / "x.tvx_bank"));
    // Nothing left over: stopping a run with none does nothing.
    m_engine->StopRun("again");
    EXPECT_EQ(m_progress.m_status.size(), texts);
  }
  // The next run is served from its first request.
  Drum().Configure(Emulator::SSettings());
  m_dialogs.m_answer = {ToWx(m_scratch.Path()), 2, ToWx(m_scratch.Path() / "after.tvx_bank")};
  m_engine->BankUpload();
  WaitForTransferEnd(runs + 1);
  EXPECT_EQ(m_progress.LastStatus(), "Bank 3 saved to file after.");
}

// Requests that stay unanswered after every repeat: the run fails, and the
// sink learns first that the drum is not connected any more.
TEST_F(EngineFlows, ARunTheDrumStopsAnsweringLeavesItNotConnected) {
  Connection::SSettings settings;
  settings.replyTimeout = 300;
  m_engine =
      std::make_unique<CEngine>(nullptr, m_port, m_progress, m_dialogs, wxString(), settings);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return m_progress.m_connect.size() == 1; }, 5s));
  ASSERT_EQ(m_progress.m_connect, std::vector<bool>{true});
  Emulator::SSettings silent;
  silent.silence = Emulator::SSettings::ESilence::kProgDump;
  Drum().Configure(silent);
  m_dialogs.m_answer = {ToWx(m_scratch.Path()), 0, ToWx(m_scratch.Path() / "lost.tvx_bank")};
  m_engine->BankUpload();
  WaitForTransferEnd(1);
  EXPECT_EQ(m_progress.LastStatus(), "Get Bank failed: No reply from drum");
  EXPECT_EQ(m_progress.m_connect, (std::vector<bool>{true, false}));
  // Lamp first, then the box and the end.
  const std::vector<std::string> tail(m_progress.m_calls.end() - 4, m_progress.m_calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"status", "connect", "dialog", "ready"}));

  // A refusal is no lost drum (the drum answers again first).
  Drum().Configure(Emulator::SSettings());
  Emulator::SSettings protect;
  protect.memoryProtected = true;
  Drum().Configure(protect);
  const wxString file = ToWx(m_scratch.Path() / "bank.tvx_bank");
  m_dialogs.m_answer = {ToWx(m_scratch.Path()), 0, file};
  m_engine->BankUpload();
  WaitForTransferEnd(2);
  ASSERT_EQ(m_progress.LastStatus(), "Bank 1 saved to file bank.");
  m_dialogs.m_answer = {ToWx(m_scratch.Path()), 0, file};
  m_dialogs.m_answer.safetyCopy = false;
  m_engine->BankDownload();
  WaitForTransferEnd(3);
  EXPECT_EQ(m_progress.m_connect.size(), 2u) << m_progress.LastStatus();
}

}  // namespace
