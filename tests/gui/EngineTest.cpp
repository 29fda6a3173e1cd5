// The engine against the emulated drum: what each handshake outcome shows,
// and how the bank dialogs' folder and bank live on from one flow to the next.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "emulator/Drum.h"
#include "engine/Engine.h"
#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/RecordingProgress.h"
#include "ui/BankDialogs.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"

namespace {

using namespace std::chrono_literals;
using Emulator::SSettings;
using TamvexTest::ChooseFile;
using TamvexTest::Click;
using TamvexTest::SChooserSeen;
using TamvexTest::WhenModal;

const char kHandshaking[] = "Handshaking...";
const char kReady[] = "Ready to roll";
const char kNoReply[] = "No reply from drum. Please check MIDI setup.";
const char kTooOld[] = "The OS in your drum is too old. Please upgrade.";
const char kTooNew[] =
    "The OS in your drum is newer than this manager. Please update Tamvex Manager.";
const char kUnknown[] = "Unable to connect to drum: Unknown error";

class EngineTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
    connection = std::make_unique<TamvexTest::CBuiltinConnection>();
  }
  void TearDownOnDisplay() override {
    engine.reset();
    connection.reset();
    temp.reset();
  }

  void Start(const wxString& folder = wxString(),
             const Connection::SSettings& settings = Connection::SSettings()) {
    engine =
        std::make_unique<CEngine>(nullptr, connection->Port(), progress, dialogs, folder, settings);
  }

  // Runs the event loop until the handshake has shown count texts, then a
  // while longer, so that a report too many shows as well.
  void Settle(size_t count, std::chrono::milliseconds limit = 10s) {
    EXPECT_TRUE(
        TamvexTest::RunEventLoopUntil([&] { return progress.m_status.size() >= count; }, limit))
        << "texts so far: " << progress.m_status.size();
    TamvexTest::RunEventLoopFor(300ms);
  }

  void WaitForTransferEnd(int ends) {
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return progress.m_ready == ends; }, 30s));
  }

  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  std::unique_ptr<TamvexTest::CBuiltinConnection> connection;
  TamvexTest::CRecordingProgress progress;
  CBankDialogs dialogs{wxGetApp()};
  std::unique_ptr<CEngine> engine;
};

TEST_F(EngineTest, EachHandshakeOutcomeShowsItsTextAndConnectsOnlyAFitDrum) {
  // Replies that are lost wait this long instead of five seconds.
  Connection::SSettings shortReplies;
  shortReplies.replyTimeout = 500;
  struct SCase {
    const char* what;
    std::function<void(SSettings&)> drum;
    std::vector<std::string> texts;
    std::vector<bool> connect;
    std::vector<unsigned> repeats;  // reported with each text after the first
  };
  const auto fault = [](SSettings::EFault kind, unsigned at) {
    return [=](SSettings& s) {
      s.fault = kind;
      s.faultAt = at;
    };
  };
  const std::vector<SCase> cases = {
      {"program dump in version 3", [](SSettings&) {}, {kHandshaking, kReady}, {true}, {0}},
      {"silent drum",
       [](SSettings& s) { s.silence = SSettings::ESilence::kAll; },
       {kHandshaking, kNoReply},
       {},
       {0}},
      {"program dump in version 4, newer than this program's",
       [](SSettings& s) { s.progDumpVersion = 4; },
       {kHandshaking, kTooNew},
       {false},
       {0}},
      {"program dump in version 2",
       [](SSettings& s) { s.progDumpVersion = 2; },
       {kHandshaking, kTooOld},
       {false},
       {0}},
      {"no program dump at all",
       [](SSettings& s) { s.progDumpVersion = SSettings::kNoProgDump; },
       {kHandshaking, kTooOld},
       {false},
       {0}},
      {"another reply than the one asked for",
       fault(SSettings::EFault::kUnexpected, 1),
       {kHandshaking, kUnknown},
       {},
       {0}},
      {"the version reply twice",
       fault(SSettings::EFault::kDuplicate, 1),
       {kHandshaking, kReady},
       {true},
       {0}},
      {"a damaged version reply",
       fault(SSettings::EFault::kBadCheck, 1),
       {kHandshaking, kReady},
       {true},
       {1}},
      // Each reply comes half a time-out after its time-out, well before
      // the next. The version reply is reported as lost, for nothing says
      // yet that the drum is there, and its late answer still goes on; the
      // protocol query then goes again after its time-out, and the late
      // answer to its first send connects.
      {"replies later than the time-out",
       [](SSettings& s) { s.latency = std::chrono::milliseconds(750); },
       {kHandshaking, kNoReply, kReady},
       {true},
       {0, 1}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SSettings settings;
    c.drum(settings);
    connection->Drum().Configure(settings);
    connection->Drum().ResetRequestCount();
    progress = TamvexTest::CRecordingProgress();
    Start(wxString(), shortReplies);
    // The first text is there before the drum could answer.
    ASSERT_EQ(progress.m_status, std::vector<std::string>{kHandshaking});
    Settle(c.texts.size());
    EXPECT_EQ(progress.m_status, c.texts);
    EXPECT_EQ(progress.m_connect, c.connect);
    EXPECT_EQ(progress.m_repeats, c.repeats);
    EXPECT_EQ(progress.m_busy, 0);
    engine.reset();
  }
}

// Plays the Get Bank dialog: picks a bank and saves to path.
void GetBankInDialog(int bank, const wxString& path, int* offered = nullptr,
                     SChooserSeen* seen = nullptr) {
  WhenModal<CDialogBankUpload>([=](CDialogBankUpload& dialog) {
    if (offered) {
      *offered = dialog.GetBank();
    }
    dialog.SetBank(bank);
    wxTEST_DIALOG(Click(dialog, "ID_BUTTON_UPLOAD"), ChooseFile(path, seen));
  });
}

TEST_F(EngineTest, DialogsStartWhereTheLastConfirmedOneEndedWithItsBank) {
  TamvexTest::CScratchDir scratch;
  const wxString stored = TamvexTest::ToWx(scratch.Path() / "stored");
  const wxString other = TamvexTest::ToWx(scratch.Path() / "other");
  const wxString dropped = TamvexTest::ToWx(scratch.Path() / "dropped");
  for (const wxString& folder : {stored, other, dropped}) {
    std::filesystem::create_directories(folder.utf8_string());
  }
  Start(stored);
  Settle(2);
  ASSERT_EQ(progress.LastStatus(), kReady);

  // Get Bank of the third bank into another folder.
  int offered = -1;
  SChooserSeen seen;
  GetBankInDialog(2, other + "/mine", &offered, &seen);
  engine->BankUpload();
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(seen.directory, stored);
  EXPECT_EQ(seen.filename, "Bank 3.tvx_bank");
  WaitForTransferEnd(1);
  EXPECT_EQ(progress.LastStatus(), "Bank 3 saved to file mine.");
  EXPECT_EQ(engine->GetWorkingDir(), other);
  // One program file for each program of that bank (the content itself is
  // the transfer tests' business).
  size_t inBank = 0;
  for (unsigned location = 0; location < 50; ++location) {
    inBank += connection->Drum().GetProgram(2, location) ? 1 : 0;
  }
  ASSERT_GT(inBank, 0u);
  EXPECT_EQ(TamvexTest::ReadBank((other + "/mine.tvx_bank").utf8_string()).size(), inBank);

  // A cancelled dialog changes neither the folder nor the bank.
  WhenModal<CDialogBankUpload>([](CDialogBankUpload& dialog) {
    dialog.SetBank(6);
    Click(dialog, "ID_BUTTON_CANCEL");
  });
  engine->BankUpload();
  EXPECT_EQ(engine->GetWorkingDir(), other);

  // The Send Bank dialog starts in that folder with that bank; a dropped
  // file sent as it is leaves the folder as it was.
  SChooserSeen sendSeen;
  offered = -1;
  std::filesystem::copy_file((other + "/mine.tvx_bank").utf8_string(),
                             (dropped + "/dropped.tvx_bank").utf8_string());
  WhenModal<CDialogBankDownload>([&](CDialogBankDownload& dialog) {
    offered = dialog.GetBank();
    // A look into the chooser, given up: that clears the file again.
    wxTEST_DIALOG(Click(dialog, "ID_BUTTON_SELECT_FILE"),
                  ChooseFile(wxString(), &sendSeen, wxID_CANCEL));
    dialog.SetFile(dropped + "/dropped.tvx_bank");
    Click(dialog, "ID_BUTTON_DOWNLOAD");
  });
  engine->BankDownload(dropped + "/dropped.tvx_bank");
  EXPECT_EQ(offered, 2);
  EXPECT_EQ(sendSeen.directory, other);
  WaitForTransferEnd(2);
  EXPECT_EQ(progress.LastStatus().rfind(
                "File dropped sent to Bank 3. Its earlier programs are in 'Bank 3 before send ", 0),
            0u)
      << progress.LastStatus();
  EXPECT_EQ(engine->GetWorkingDir(), other);
}

TEST_F(EngineTest, BankFlowsDoNothingUntilTheDrumIsConnected) {
  connection->Drum().Configure([] {
    SSettings s;
    s.progDumpVersion = 2;
    return s;
  }());
  Start();
  Settle(2);
  ASSERT_EQ(progress.LastStatus(), kTooOld);
  // No dialog comes: one would wait for a user here.
  engine->BankUpload();
  engine->BankDownload("/somewhere/Bank 1.tvx_bank");
  EXPECT_EQ(progress.m_busy, 0);
  EXPECT_EQ(progress.LastStatus(), kTooOld);
}

}  // namespace
