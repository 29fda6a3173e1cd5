// The main window on the private JACK server with tamvex-drum on the other
// side, the drum's process stopped and started under it: the lamp and the
// status line follow, the drum that comes back is handshaken with by
// itself, and a run ends at once when the drum goes.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "connection/DrumHold.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/StreamSpec.h"
#include "support/ChildProcess.h"
#include "support/DrumProcess.h"
#include "support/GuiTest.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "ui/FrmMain.h"
#include "ui/MessageLog.h"

namespace {

using namespace std::chrono_literals;
using TamvexTest::CDrumProcess;

// The window on the JACK pair of a tamvex-drum of a name of its own,
// connected.
class DrumReplugJackTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    TAMVEX_REQUIRE_JACK();
    ASSERT_TRUE(m_watch.IsOk());
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
    TamvexTest::FreshRun();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
    m_name = CDrumProcess::UniqueName("tvx-replug");
  }
  void TearDownOnDisplay() override {
    if (frame && !wxTheApp->IsScheduledForDestruction(frame)) {
      delete frame;
    }
    wxTheApp->ProcessIdle();
    frame = nullptr;
    m_drum.Stop();
    temp.reset();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  }

  // The drum under the same client name each time, as a drum unplugged and
  // plugged in again comes back.
  bool StartDrum(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"--midi-api", "jack", "--name", m_name};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (!m_drum.Start(arguments)) {
      ADD_FAILURE() << m_drum.GetError();
      return false;
    }
    return true;
  }
  // The window on the drum's pair, as stored.
  void OpenWindow() {
    Ivra::MIDI::CStreamSpec(m_drum.OutName().c_str(), m_drum.InName().c_str(), 8, 2048)
        .ConfigWrite();
    frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    wxTheApp->SetTopWindow(frame);
    frame->PreRun();
    frame->Show();
    frame->Run();
  }
  void StartConnected(const std::vector<std::string>& options = {}) {
    ASSERT_TRUE(StartDrum(options));
    OpenWindow();
    ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status() << m_watch.Xruns() << " xruns";
    ASSERT_TRUE(Green());
  }

  template <class T>
  T* Control(const char* name) {
    return dynamic_cast<T*>(frame->FindWindow(XRCID(name)));
  }
  wxString Status() { return frame->GetStatusLabel(); }
  bool Green() { return Control<wxStaticBitmap>("ID_BITMAP_CONNECTED")->IsShown(); }
  bool Enabled(const char* name) { return Control<wxWindow>(name)->IsEnabled(); }
  // Long enough for a request the server lost in an xrun to be repeated.
  bool WaitForStatus(const wxString& text) {
    return TamvexTest::RunEventLoopUntil([&] { return Status() == text; }, 30s);
  }
  // Stopping the drum takes both of its ports away; either may be the
  // first the window hears of.
  bool IsGoneText(const wxString& text) {
    return text == "MIDI input \"" + m_drum.OutName() + "\" is gone." ||
           text == "MIDI output \"" + m_drum.InName() + "\" is gone.";
  }
  // What the window told since the log held count entries.
  std::vector<wxString> ToldSince(size_t count) {
    std::vector<wxString> told;
    const auto& entries = frame->GetMessageLog().GetEntries();
    for (size_t i = count; i < entries.size(); ++i) {
      told.push_back(entries[i].text);
    }
    return told;
  }

  TamvexTest::CJackWatch m_watch;
  CDrumProcess m_drum;
  std::string m_name;
  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  CFrmMain* frame = nullptr;
};

TEST_F(DrumReplugJackTest, TheDrumStoppedAndStartedAgainIsFollowedWithNoClick) {
  StartConnected();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string in = m_drum.OutName();
    const std::string out = m_drum.InName();
    EXPECT_EQ(m_drum.Stop(), 0);
    // A deadline for a loaded machine, not a measure of how soon.
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !Green(); }, 30s))
        << Status() << "; the server lists "
        << testing::PrintToString(m_watch.Ports("^" + m_name + ":")) << "; " << m_watch.Xruns()
        << " xruns";
    EXPECT_TRUE(IsGoneText(Status())) << Status();
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), "Disconnected");
    EXPECT_FALSE(Enabled("ID_TOOL_BANK_UPLOAD"));
    EXPECT_FALSE(Enabled("ID_TOOL_BANK_DOWNLOAD"));
    // Once both ports are gone from the server, the drum can have its name
    // again.
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
        [&] { return m_watch.Ports("^" + m_name + ":").empty(); }, 30s));

    const size_t before = frame->GetMessageLog().GetEntries().size();
    ASSERT_TRUE(StartDrum());
    ASSERT_EQ(m_drum.OutName(), in);
    ASSERT_EQ(m_drum.InName(), out);
    ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status() << "; " << m_watch.Xruns() << " xruns";
    EXPECT_TRUE(Green());
    EXPECT_TRUE(Enabled("ID_TOOL_BANK_UPLOAD"));
    EXPECT_TRUE(Enabled("ID_TOOL_BANK_DOWNLOAD"));
    // One handshake with the drum that came back, which found it running:
    // no port that did not open, no request that went unanswered.
    for (const wxString& told : ToldSince(before)) {
      EXPECT_FALSE(told.Contains("cannot be opened")) << told;
      EXPECT_FALSE(told.Contains("No reply")) << told;
      EXPECT_FALSE(IsGoneText(told)) << told;
    }
  }
}

// One Tamvex program at a time holds the drum: the window that finds
// tamvex-cli at work on the drum's ports says who has them, and connects
// with Test once it is done; connected, it keeps tamvex-cli off the drum.
TEST_F(DrumReplugJackTest, TheWindowAndTamvexCliHoldTheDrumInTurn) {
  // Slow enough for the window to come up while tamvex-cli is at work.
  ASSERT_TRUE(StartDrum({"--latency", "200"}));
  TamvexTest::CScratchDir files;
  // The child has this process's runtime folder, where the holds are.
  const std::vector<std::string> ports = {"--midi-api",     "jack",  "--in",
                                          m_drum.OutName(), "--out", m_drum.InName()};
  std::vector<std::string> get = {"get-bank", "--bank", "1", (files.Path() / "Bank").string()};
  get.insert(get.end(), ports.begin(), ports.end());
  TamvexTest::ChildProcess cli(TAMVEX_CLI_PROGRAM, get);
  ASSERT_TRUE(cli.Started());
  // Held once its name and pid are in the input's lock file.
  const std::string lock = Connection::CDrumHold::LockPath(true, m_drum.OutName()).ToStdString();
  const std::string holder = "tamvex-cli\n" + std::to_string(cli.Pid()) + "\n";
  // Nothing posts an event when another process writes a file: looked at
  // every few milliseconds.
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] { return std::filesystem::exists(lock) && TamvexTest::ReadBytes(lock) == holder; }, 30s,
      10ms));
  // No port dialog: the pair is the right one, only busy.
  OpenWindow();
  const std::string in = "MIDI input \"" + m_drum.OutName() + "\" is in use by ";
  const wxString held =
      in + "tamvex-cli (pid " + std::to_string(cli.Pid()) + "). Try again when it is done.";
  ASSERT_TRUE(WaitForStatus(held)) << Status();
  EXPECT_FALSE(Green());
  // However the run ends (an xrun may spoil it), its hold ends with it.
  EXPECT_NE(cli.WaitForExit(60), -1);
  EXPECT_EQ(Status(), held);

  wxCommandEvent test(wxEVT_MENU, XRCID("ID_MENUITEM_MIDI_TEST"));
  frame->ProcessWindowEvent(test);
  ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status() << "; " << m_watch.Xruns() << " xruns";
  EXPECT_TRUE(Green());
  std::string command = std::string("'") + TAMVEX_CLI_PROGRAM + "' test";
  for (const std::string& word : ports) {
    command += " '" + word + "'";
  }
  EXPECT_EQ(TamvexTest::CommandOutput(command + " 2>&1; echo \"exit $?\""),
            "tamvex-cli: " + in + "Tamvex Manager (pid " + std::to_string(::getpid()) +
                "). Try again when it is done.\nexit 1\n");
  EXPECT_EQ(Status(), "Ready to roll");
}

// A Get Bank of a slow drum, the drum stopped while the run waits for a
// program: the run ends with the port's text, not with the reply's
// time-out, and leaves neither the bank file nor its work folder.
TEST_F(DrumReplugJackTest, ARunEndsAtOnceWhenTheDrumStops) {
  StartConnected({"--latency", "200"});
  TamvexTest::CScratchDir folder;
  const std::filesystem::path file = folder.Path() / "Gone.tvx_bank";
  bool ended = false;
  // The run under way, past its first program. A request goes again only
  // once the drum has answered one of the run, so a first request the
  // server lost in an xrun ends the run with "No reply" and its box: such a
  // run is made again.
  const auto pastTheFirst = [&] {
    ended = false;
    // A run that lost its request left the window disconnected: Test
    // connects it again.
    if (!Green()) {
      TamvexTest::Click(*frame, "ID_TOOL_MIDI_TEST");
      if (!WaitForStatus("Ready to roll")) {
        return false;
      }
    }
    return frame->ILibraryHost_FetchBank(0, TamvexTest::ToWx(file), [&] { ended = true; }) &&
           TamvexTest::RunEventLoopUntil(
               [&] { return ended || Status().StartsWith("Getting bank 1: program 2 of 50"); },
               60s) &&
           !ended;
  };
  const bool underWay = m_watch.Retry([&] {
    bool past = false;
    wxTEST_DIALOG(past = pastTheFirst(), TamvexTest::AnswerMessage(wxID_OK).Optional());
    return past;
  });
  ASSERT_TRUE(underWay) << Status() << "; " << m_watch.History();
  EXPECT_FALSE(temp->WorkFolders().empty()) << "the run works in a folder of its own";
  const std::string in = m_drum.OutName();
  const std::string out = m_drum.InName();
  const size_t before = frame->GetMessageLog().GetEntries().size();

  EXPECT_EQ(m_drum.Stop(), 0);
  TamvexTest::SMessageSeen seen;
  wxTEST_DIALOG(EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return ended; }, 30s)) << Status(),
                TamvexTest::AnswerMessage(wxID_OK, &seen));
  ASSERT_TRUE(ended);
  EXPECT_TRUE(seen.message.StartsWith("Get Bank failed: ")) << seen.message;
  EXPECT_TRUE(IsGoneText(seen.message.Mid(17))) << seen.message;
  EXPECT_EQ(Status(), seen.message);
  // The run's first failure is the port's: nothing waited for the reply's
  // time-out.
  for (const wxString& told : ToldSince(before)) {
    EXPECT_FALSE(told.Contains("No reply")) << told;
  }
  EXPECT_FALSE(Green());
  EXPECT_FALSE(Enabled("ID_TOOL_BANK_UPLOAD"));
  EXPECT_FALSE(Enabled("ID_BUTTON_CANCEL"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(temp->WorkFolders().empty());

  // Back again, connected by itself.
  ASSERT_TRUE(StartDrum());
  ASSERT_EQ(m_drum.OutName(), in);
  ASSERT_EQ(m_drum.InName(), out);
  ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status();
  EXPECT_TRUE(Green());
}

}  // namespace
