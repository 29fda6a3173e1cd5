// The main window on the real toolkit: its command state, progress sink,
// drop targets, About box and layout.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aboutdlg.h>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "FrmMainFixture.h"
#include "Version.h"
#include "app/App.h"
#include "app/CmdLine.h"
#include "library/History.h"
#include "support/ChildProcess.h"
#include "support/Environment.h"
#include "support/GuiTest.h"
#include "support/ScratchDir.h"
#include "support/XWindows.h"
#include "support/library/Programs.h"
#include "ui/BankView.h"
#include "ui/DlgMessages.h"
#include "ui/DropTarget.h"
#include "ui/FrmLibrary.h"
#include "ui/FrmMain.h"
#include "ui/MenuHandler.h"
#include "ui/MessageLog.h"
#include "ui/ProgressBar.h"
#include "ui/TextFit.h"
#include "ui/ToolBarHandler.h"

namespace {

using namespace std::chrono_literals;
using TamvexTest::WithoutDialogs;

struct SStep {
  const char* moment;
  std::function<void(CFrmMain&)> action;
  bool green;
  const char* connection;
  bool device;  // Get and Send
  bool midi;    // Setup and Test
  bool cancel;
};

TEST_F(FrmMainTest, CommandStateFollowsConnectionAndTransfers) {
  const std::vector<SStep> steps = {
      {"after PreRun", [](CFrmMain&) {}, false, "Disconnected", false, true, false},
      {"handshake found the drum fit", [](CFrmMain& f) { f.OnConnect(true); }, true, "Connected",
       true, true, false},
      {"transfer starts", [](CFrmMain& f) { f.OnBusy(); }, true, "Connected", false, false, true},
      {"transfer ends", [](CFrmMain& f) { f.OnReady(); }, true, "Connected", true, true, false},
      {"drum found too old", [](CFrmMain& f) { f.OnConnect(false); }, false, "Disconnected", false,
       true, false},
      {"connected again", [](CFrmMain& f) { f.OnConnect(true); }, true, "Connected", true, true,
       false},
      {"Test: a new connection attempt", [](CFrmMain& f) { f.EngineCreate(); }, false,
       "Disconnected", false, true, false},
      // Get and Send stay off after a run while the drum is not connected.
      {"transfer ends while disconnected", [](CFrmMain& f) { f.OnReady(); }, false, "Disconnected",
       false, true, false},
      {"new attempt while busy leaves Cancel",
       [](CFrmMain& f) {
         f.OnBusy();
         f.EngineCreate();
       },
       false, "Disconnected", false, true, true},
  };
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.moment);
    step.action(*frame);
    EXPECT_EQ(Control<wxStaticBitmap>("ID_BITMAP_CONNECTED")->IsShown(), step.green);
    EXPECT_EQ(Control<wxStaticBitmap>("ID_BITMAP_NOT_CONNECTED")->IsShown(), !step.green);
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), step.connection);
    for (const char* name : {"ID_MENUITEM_BANK_UPLOAD", "ID_MENUITEM_BANK_DOWNLOAD",
                             "ID_MENUITEM_DRUM_BACKUP", "ID_MENUITEM_DRUM_RESTORE"}) {
      EXPECT_EQ(MenuEnabled(name), step.device) << name;
    }
    EXPECT_TRUE(MenuEnabled("ID_MENUITEM_OPEN_BACKUPS"));
    for (const char* name : {"ID_TOOL_BANK_UPLOAD", "ID_TOOL_BANK_DOWNLOAD"}) {
      EXPECT_EQ(ButtonEnabled(name), step.device) << name;
    }
    for (const char* name : {"ID_MENUITEM_MIDI_PORTS", "ID_MENUITEM_MIDI_TEST"}) {
      EXPECT_EQ(MenuEnabled(name), step.midi) << name;
    }
    for (const char* name : {"ID_TOOL_MIDI_PORTS", "ID_TOOL_MIDI_TEST"}) {
      EXPECT_EQ(ButtonEnabled(name), step.midi) << name;
    }
    EXPECT_EQ(ButtonEnabled("ID_BUTTON_CANCEL"), step.cancel);
  }
}

TEST_F(FrmMainTest, ConnectionAttemptWithoutPortsAsksForThem) {
  frame->OnConnect(true);
  EXPECT_FALSE(frame->EngineCreate());
  EXPECT_EQ(Control<wxStaticText>("ID_TEXT_STATUS")->GetLabel(),
            "Please select MIDI ports to get started");
  EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), "Disconnected");
}

TEST_F(FrmMainTest, MenuHandlerStartLeavesTheMidiCommandsAsTheyAre) {
  CToolBarHandler toolBar;
  CMenuHandler handler(frame->GetMenuBar(), &toolBar, CCmdLine::SConfig());
  handler.Enable_MIDI(false);
  handler.OnInit();
  EXPECT_FALSE(MenuEnabled("ID_MENUITEM_MIDI_TEST"));
  EXPECT_FALSE(ButtonEnabled("ID_TOOL_MIDI_PORTS"));
  EXPECT_FALSE(MenuEnabled("ID_MENUITEM_BANK_UPLOAD"));
}

TEST_F(FrmMainTest, GaugeShowsWholePercentsWithinItsRange) {
  const struct {
    float percent;
    int gauge;
  } cases[] = {
      {37.9f, 37},
      {0.0f, 0},
      {100.0f, 100},
      {0.99f, 0},
      {-5.0f, 0},                                    // below the range
      {250.0f, 100},                                 // past the range
      {std::numeric_limits<float>::quiet_NaN(), 0},  // not a number
      {std::numeric_limits<float>::infinity(), 100},
  };
  CProgressBar* gauge = Control<CProgressBar>("ID_GAUGE");
  ASSERT_NE(gauge, nullptr);
  ASSERT_EQ(gauge->GetRange(), 100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_FALSE(frame->SetProgress(c.percent));
    EXPECT_EQ(gauge->GetValue(), c.gauge);
  }
}

TEST_F(FrmMainTest, EveryPartOfTheWindowTakesDroppedFiles) {
  std::vector<wxWindow*> windows = {frame};
  for (const char* name :
       {"ID_GAUGE", "ID_BUTTON_CANCEL", "ID_TEXT_STATUS", "ID_TEXT_CONNECTED",
        "ID_BITMAP_CONNECTED", "ID_BITMAP_NOT_CONNECTED", "ID_TOOL_BANK_DOWNLOAD",
        "ID_TOOL_BANK_UPLOAD", "ID_TOOL_MIDI_PORTS", "ID_TOOL_MIDI_TEST"}) {
    windows.push_back(Control<wxWindow>(name));
  }
  for (wxWindow* window : windows) {
    ASSERT_NE(window, nullptr);
    SCOPED_TRACE(window->GetName().ToStdString());
    auto* target = dynamic_cast<CDropTarget*>(window->GetDropTarget());
    ASSERT_NE(target, nullptr);
    // While disconnected a single file is taken and ignored; two are refused.
    wxArrayString one;
    one.Add("/tmp/Bank 1.tvx_bank");
    wxArrayString two = one;
    two.Add("/tmp/Bank 2.tvx_bank");
    EXPECT_TRUE(target->OnDropFiles(0, 0, one));
    EXPECT_FALSE(target->OnDropFiles(0, 0, two));
  }
}

TEST_F(FrmMainTest, AboutBoxNamesTheProductVersionItsRightsAndTheMIDIService) {
  const wxAboutDialogInfo info = frame->GetAboutInfo();
  EXPECT_EQ(info.GetName(), "Tamvex Manager");
  // The product's one version, in the words tamvex-cli --version uses.
  EXPECT_EQ(info.GetVersion(), wxString::Format("%s (build %d)", Tamvex::kVersion, Tamvex::kBuild));
  // The year of the build, as the build wrote it.
  long year = 0;
  EXPECT_TRUE(wxString(Tamvex::kBuildYear).ToLong(&year) && year >= 2024) << Tamvex::kBuildYear;
  EXPECT_TRUE(info.GetCopyright().Contains(Tamvex::kBuildYear)) << info.GetCopyright();
  EXPECT_TRUE(info.GetCopyright().Contains("Halvik")) << info.GetCopyright();
  EXPECT_TRUE(info.HasWebSite());
  EXPECT_TRUE(info.GetIcon().IsOk());
  // The test main leaves the MIDI service to its default; whichever it is,
  // it is named. Without a connection there is no drum to name.
  EXPECT_TRUE(info.GetDescription().Contains("\nMIDI service: ")) << info.GetDescription();
  EXPECT_FALSE(info.GetDescription().Contains("Drum software")) << info.GetDescription();

  // The command shows the toolkit's own about box (GTK's, a window of its
  // own beside the frame).
  ShowAndWait();
  wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
  frame->ProcessWindowEvent(about);
  TamvexTest::CXWindows windows;
  EXPECT_FALSE(
      windows.WaitForOwn(TamvexTest::CXWindows::Exactly("About Tamvex Manager"), 10s).empty())
      << windows.Seen();
}

TEST_F(FrmMainTest, ShowDialogPicksTheIconByMode) {
  const struct {
    IProgress::EDlgMode mode;
    long icon;
  } cases[] = {{IProgress::kDlgError, wxICON_ERROR}, {IProgress::kDlgInfo, wxICON_INFORMATION}};
  ShowAndWait();
  for (const auto& c : cases) {
    TamvexTest::SMessageSeen seen;
    wxTEST_DIALOG(frame->ShowDialog("Get Bank", "Get Bank failed: No reply", c.mode),
                  TamvexTest::AnswerMessage(wxID_OK, &seen));
    EXPECT_EQ(seen.caption, "Get Bank");
    EXPECT_EQ(seen.message, "Get Bank failed: No reply");
    EXPECT_EQ(seen.style & (wxICON_ERROR | wxICON_INFORMATION), c.icon);
    EXPECT_EQ(seen.parent, frame);
  }
}

// While idle the window goes at once, asked nothing (an unexpected dialog
// would fail the test).
TEST_F(FrmMainTest, ClosingOrExitWhileIdleAsksNothing) {
  frame->OnConnect(true);
  WithoutDialogs([&] { EXPECT_TRUE(frame->Close()); });
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

TEST_F(FrmMainTest, ExitCommandDestroysTheWindow) {
  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
  WithoutDialogs([&] { frame->ProcessWindowEvent(exit); });
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

// View > Library opens one Library window, raised when asked again; with
// unsaved changes in it, Exit asks first.
TEST_F(FrmMainTest, LibraryIsOneWindowAndItsUnsavedChangesAreAskedAboutOnExit) {
  ShowAndWait();
  wxCommandEvent open(wxEVT_MENU, XRCID("ID_MENUITEM_VIEW_LIBRARY"));
  frame->ProcessWindowEvent(open);
  CFrmLibrary& library = frame->ShowLibrary();
  EXPECT_EQ(library.GetParent(), frame);
  frame->ProcessWindowEvent(open);
  EXPECT_EQ(&frame->ShowLibrary(), &library);
  EXPECT_TRUE(library.IsShown());
  // Nothing to fetch from while disconnected.
  EXPECT_FALSE(frame->ILibraryHost_CanFetch());
  EXPECT_FALSE(library.GetView(0).FetchFromDrum(0));

  Library::CBank& bank = library.GetView(1).GetBank();
  ASSERT_TRUE(library.GetHistory().Replace(bank, 0, TamvexTest::ModelProgram(0)) ==
              Library::CHistory::kDone);
  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
  wxTEST_DIALOG(frame->ProcessWindowEvent(exit), TamvexTest::AnswerMessage(wxID_CANCEL));
  EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
  wxTEST_DIALOG(frame->ProcessWindowEvent(exit), TamvexTest::AnswerMessage(wxID_NO));
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

// Closing the window or Exit while a transfer runs asks first. Keep Running
// leaves everything as it was; Stop and Quit stops the run as Cancel does and
// quits once it has ended.
TEST_F(FrmMainTest, QuittingDuringATransferAsksToStopItFirst) {
  ShowAndWait();  // message boxes take a parent that is on the screen
  const struct {
    const char* how;
    std::function<void()> quit;
  } ways[] = {
      {"closing the window", [&] { frame->Close(); }},
      {"File > Exit",
       [&] {
         wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
         frame->ProcessWindowEvent(exit);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    if (wxTheApp->IsScheduledForDestruction(frame)) {
      wxTheApp->ProcessIdle();
      SetUpOnDisplay();
      ShowAndWait();
    }
    frame->OnConnect(true);
    frame->OnBusy();
    TamvexTest::SMessageSeen seen;
    wxTEST_DIALOG(way.quit(), TamvexTest::AnswerMessage(wxID_NO, &seen));
    EXPECT_EQ(seen.message, "A bank transfer is running. Stop it and quit?");
    EXPECT_EQ(seen.caption, "Tamvex Manager");
    EXPECT_EQ(seen.yesLabel, "Stop and Quit");
    EXPECT_EQ(seen.noLabel, "Keep Running");
    EXPECT_EQ(seen.style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(seen.parent, frame);
    // Keep Running: the run goes on, nothing was asked of it.
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_FALSE(frame->SetProgress(10));

    wxTEST_DIALOG(way.quit(), TamvexTest::AnswerMessage(wxID_YES));
    // Stop and Quit: the run's next report sees a cancel, and the window
    // stays until the run has ended.
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_STATUS")->GetLabel(),
              "Stopping the transfer, then quitting...");
    EXPECT_TRUE(frame->SetProgress(20));
    frame->OnReady();
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
  }
}

// A run that ends while the quit question is open takes the question with
// it, and the window quits: nothing is left to stop.
TEST_F(FrmMainTest, TheQuitQuestionEndsWithTheRunAndTheWindowQuits) {
  ShowAndWait();
  frame->OnConnect(true);
  frame->OnBusy();
  wxString asked;
  // The toolkit's own box: up once the hook has seen it.
  const auto question = [] {
    const std::vector<wxDialog*> dialogs = TamvexTest::ModalDialogs();
    return dialogs.empty() ? nullptr : dynamic_cast<wxMessageDialog*>(dialogs.back());
  };
  TamvexTest::WhenReady([&] { return question() != nullptr; },
                        [&] {
                          asked = question()->GetMessage();
                          frame->OnReady();
                        });
  frame->Close();
  EXPECT_EQ(asked, "A bank transfer is running. Stop it and quit?");
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

TEST_F(FrmMainTest, AskedAgainWhileTheRunStopsOrUnrefusableTheWindowGoesAtOnce) {
  ShowAndWait();
  frame->OnConnect(true);
  frame->OnBusy();
  wxTEST_DIALOG(frame->Close(), TamvexTest::AnswerMessage(wxID_YES));
  ASSERT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
  // A drum that no longer answers makes the stop wait for its time-outs.
  WithoutDialogs([&] { frame->Close(); });
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));

  wxTheApp->ProcessIdle();
  SetUpOnDisplay();
  frame->OnConnect(true);
  frame->OnBusy();
  // The session ends: a close that cannot be refused.
  WithoutDialogs([&] { frame->Close(true); });
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

// The folder goes to the desktop's opener as one argument, never through a
// shell: a name with spaces, quotes and a command in it arrives whole and
// runs nothing.
TEST_F(FrmMainTest, OpenBackupsFolderHandsTheFolderToTheFileManager) {
  TamvexTest::CScratchDir scratch;
  const std::filesystem::path bin = scratch.Path() / "bin";
  const std::filesystem::path calls = scratch.Path() / "calls";
  std::filesystem::create_directories(bin);
  {
    std::ofstream opener(bin / "xdg-open");
    opener << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << calls.string()
           << ".tmp' && mv '" << calls.string() << ".tmp' '" << calls.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::filesystem::path data = scratch.Path() / "it's my \"data\" $(touch pwned)";
  const std::string path = bin.string() + ":/usr/bin:/bin";
  TamvexTest::CEnvironment opener("PATH", path.c_str());
  TamvexTest::CEnvironment dataHome("XDG_DATA_HOME", data.c_str());
  const std::filesystem::path backups = data / "Tamvex Manager" / "Backups";

  wxCommandEvent open(wxEVT_MENU, XRCID("ID_MENUITEM_OPEN_BACKUPS"));
  WithoutDialogs([&] { frame->ProcessWindowEvent(open); });
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return std::filesystem::exists(calls); }, 10s));
  EXPECT_EQ(TamvexTest::ReadBytes(calls), backups.string() + "\n");
  EXPECT_EQ(std::filesystem::status(backups).permissions(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_TRUE(MenuEnabled("ID_MENUITEM_OPEN_BACKUPS"));

  // Without an opener the user is told, not left wondering.
  ShowAndWait();
  TamvexTest::CEnvironment noOpener("PATH", scratch.Path().c_str());
  TamvexTest::SMessageSeen seen;
  wxTEST_DIALOG(frame->ProcessWindowEvent(open), TamvexTest::AnswerMessage(wxID_OK, &seen));
  EXPECT_EQ(seen.caption, "Open Backups Folder");
  EXPECT_EQ(seen.message, "Unable to open folder " + backups.string() +
                              ": no xdg-open to hand it to a file manager");
}

// xdg-open says by its exit status whether a file manager took the folder;
// one that did not is told of in a box, which also goes into the log.
TEST_F(FrmMainTest, OpenBackupsFolderSaysSoWhenXdgOpenFails) {
  TamvexTest::CScratchDir scratch;
  const std::filesystem::path bin = scratch.Path() / "bin";
  std::filesystem::create_directories(bin);
  const std::string path = bin.string() + ":/usr/bin:/bin";
  TamvexTest::CEnvironment opener("PATH", path.c_str());
  TamvexTest::CEnvironment dataHome("XDG_DATA_HOME", scratch.Path().c_str());
  const std::string backups = (scratch.Path() / "Tamvex Manager" / "Backups").string();
  ShowAndWait();
  const struct {
    int status;
    const char* reason;
  } cases[] = {
      {4, "the file manager failed"},
      {3, "no program to open a folder with"},
      {1, "xdg-open ended with status 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    {
      std::ofstream script(bin / "xdg-open");
      script << "#!/bin/sh\nexit " << c.status << "\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const wxString message = "Unable to open folder " + backups + ": " + c.reason;
    wxCommandEvent open(wxEVT_MENU, XRCID("ID_MENUITEM_OPEN_BACKUPS"));
    // The window does not wait for xdg-open: the box comes once it ended.
    WithoutDialogs([&] { frame->ProcessWindowEvent(open); });
    TamvexTest::SMessageSeen seen;
    wxTEST_DIALOG(EXPECT_TRUE(TamvexTest::RunEventLoopUntil(
                      [&] {
                        const auto& entries = frame->GetMessageLog().GetEntries();
                        return !entries.empty() && entries.back().text == message;
                      },
                      20s)),
                  TamvexTest::AnswerMessage(wxID_OK, &seen));
    EXPECT_EQ(seen.caption, "Open Backups Folder");
    EXPECT_EQ(seen.message, message);
    EXPECT_TRUE(seen.style & wxICON_ERROR);
  }
}

// The rectangles of the backdrop's dark panels, in client coordinates.
const wxRect kLeftPanel(wxPoint(19, 151), wxPoint(132, 269));
const wxRect kRightPanel(wxPoint(155, 85), wxPoint(489, 270));

TEST_F(FrmMainTest, LayoutFitsTheBackdropWithNothingOverlappingOrCut) {
  ShowAndWait();
  EXPECT_EQ(frame->GetClientSize(), wxSize(510, 290));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_EQ(frame->GetMinSize(), wxSize(100, 50));

  const struct {
    const char* name;
    const wxRect& panel;
  } controls[] = {
      {"ID_TOOL_MIDI_PORTS", kLeftPanel},      {"ID_TOOL_MIDI_TEST", kLeftPanel},
      {"ID_BITMAP_NOT_CONNECTED", kLeftPanel}, {"ID_TEXT_CONNECTED", kLeftPanel},
      {"ID_TOOL_BANK_DOWNLOAD", kRightPanel},  {"ID_TOOL_BANK_UPLOAD", kRightPanel},
      {"ID_TEXT_STATUS", kRightPanel},         {"ID_GAUGE", kRightPanel},
      {"ID_BUTTON_CANCEL", kRightPanel},
  };
  std::vector<std::pair<const char*, wxRect>> placed;
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    wxWindow* window = Control<wxWindow>(c.name);
    const wxRect rect = window->GetRect();
    EXPECT_TRUE(c.panel.Contains(rect))
        << "at " << rect.x << "," << rect.y << " size " << rect.width << "x" << rect.height;
    // Buttons show their label whole: never below the toolkit's own height.
    if (dynamic_cast<wxButton*>(window)) {
      EXPECT_GE(rect.height, window->GetBestSize().y);
    }
    for (const auto& [other, otherRect] : placed) {
      EXPECT_FALSE(rect.Intersects(otherRect)) << "overlaps " << other;
    }
    placed.emplace_back(c.name, rect);
  }
  // The lamps lie on each other, the one shown at the other's place.
  EXPECT_EQ(Control<wxWindow>("ID_BITMAP_CONNECTED")->GetRect(),
            Control<wxWindow>("ID_BITMAP_NOT_CONNECTED")->GetRect());

  // Texts fit their boxes: both connection labels, and the status lines of a
  // connection attempt.
  const struct {
    const char* name;
    std::vector<const char*> labels;
  } texts[] = {
      {"ID_TEXT_CONNECTED", {"Disconnected", "Connected"}},
      {"ID_TEXT_STATUS",
       {"Please select MIDI ports to get started", "Handshaking...", "Ready to roll",
        "No reply from drum. Please check MIDI setup.",
        "The OS in your drum is too old. Please upgrade."}},
  };
  for (const auto& t : texts) {
    wxWindow* window = Control<wxWindow>(t.name);
    for (const char* label : t.labels) {
      const wxSize extent = window->GetTextExtent(label);
      EXPECT_LE(extent.x, window->GetSize().x) << t.name << ": " << label;
      EXPECT_LE(extent.y, window->GetSize().y) << t.name << ": " << label;
    }
  }
}

TEST_F(FrmMainTest, StatusLineShowsTwoLinesAndShortensTheMiddleOnlyWhenItMust) {
  ShowAndWait();
  auto* status = Control<wxStaticText>("ID_TEXT_STATUS");
  const wxString kit = "File My favourite kit for the Saturday night gig sent to Bank 1.";
  const wxString broken =
      "Unable to open file /tmp/.bank_in_progress-0/a/very/long/chain/of/folders/that/goes/on/"
      "and/on/Program 003.tvxp: Checksum error (File seems broken)";
  const struct {
    wxString text;
    bool whole;
  } cases[] = {
      {"Ready to roll", true},
      {"No reply from drum. Please check MIDI setup.", true},
      // A sent bank's whole text, on two lines.
      {kit, true},
      {broken, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.ToStdString());
    frame->SetStatusLabel(c.text);
    EXPECT_EQ(frame->GetStatusLabel(), c.text);
    const wxString shown = status->GetLabelText();
    EXPECT_LE(shown.Freq('\n'), 1u);
    // Each line fits the label.
    for (const wxString& line : wxSplit(shown, '\n', '\0')) {
      EXPECT_LE(status->GetTextExtent(line).x, status->GetSize().x) << line;
    }
    EXPECT_GE(status->GetSize().y, status->GetBestSize().y);
    if (c.whole) {
      wxString joined = shown;
      joined.Replace("\n", " ");
      EXPECT_EQ(joined, c.text);
      EXPECT_TRUE(status->GetToolTipText().empty());
    } else {
      EXPECT_TRUE(shown.Contains(wxString(kEllipsis))) << shown;
      // The file name and the reason stay; the folders go.
      EXPECT_TRUE(shown.EndsWith("Program 003.tvxp: Checksum error (File seems broken)") ||
                  shown.AfterLast('\n').EndsWith("(File seems broken)"))
          << shown;
      EXPECT_TRUE(shown.StartsWith("Unable to open file /")) << shown;
      EXPECT_EQ(status->GetToolTipText(), c.text);
    }
  }
}

TEST_F(FrmMainTest, MessageLogKeepsEveryStatusErrorAndRepeatWithItsTime) {
  ShowAndWait();
  frame->SetStatusLabel("Getting bank...");
  frame->SetProgressText("Getting bank 1: program 1 of 50");  // a step, not a message
  frame->SetStatusLabel("Get Bank failed: No reply from drum");
  wxTEST_DIALOG(
      frame->ShowDialog("Get Bank", "Get Bank failed: No reply from drum", IProgress::kDlgError),
      TamvexTest::AnswerMessage(wxID_OK));
  wxTEST_DIALOG(frame->ShowDialog("Send Bank", "Unable to read bank file b: Permission denied",
                                  IProgress::kDlgError),
                TamvexTest::AnswerMessage(wxID_OK));
  frame->OnRepeats(0);
  frame->OnRepeats(2);
  frame->AddMessage("The safety copy holds 12 programs.");
  std::vector<wxString> texts;
  for (const CMessageLog::SEntry& entry : frame->GetMessageLog().GetEntries()) {
    texts.push_back(entry.text);
    EXPECT_TRUE(entry.time.IsValid());
  }
  // The status line names the error box's text already; it is kept once.
  EXPECT_EQ(texts, (std::vector<wxString>{"Getting bank...", "Get Bank failed: No reply from drum",
                                          "Unable to read bank file b: Permission denied",
                                          "2 requests were repeated.",
                                          "The safety copy holds 12 programs."}));

  // View > Messages: the lines with their time, in a text to select and
  // copy, and new ones as they come.
  wxCommandEvent view(wxEVT_MENU, XRCID("ID_MENUITEM_VIEW_MESSAGES"));
  frame->ProcessWindowEvent(view);
  CDlgMessages& messages = frame->ShowMessages();
  EXPECT_TRUE(messages.IsShown());
  EXPECT_EQ(messages.GetTitle(), "Messages");
  wxTextCtrl* text = messages.GetTextControl();
  EXPECT_FALSE(text->IsEditable());
  const wxArrayString lines = wxSplit(messages.GetText(), '\n', '\0');
  ASSERT_EQ(lines.size(), texts.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].Matches("??:??:??  *")) << lines[i];
    EXPECT_TRUE(lines[i].EndsWith(texts[i])) << lines[i];
  }
  frame->SetStatusLabel("Ready to roll");
  EXPECT_TRUE(messages.GetText().EndsWith("  Ready to roll")) << messages.GetText();
  text->SetSelection(0, 8);
  EXPECT_EQ(text->GetStringSelection(), lines[0].Left(8));
  // Closing only hides it; it comes back with everything.
  messages.Close();
  EXPECT_FALSE(messages.IsShown());
  EXPECT_EQ(&frame->ShowMessages(), &messages);
}

// Answers a message box after looking at the Cancel button behind it.
class CancelWhileTheBoxIsUp : public wxExpectModalBase<wxMessageDialog, CancelWhileTheBoxIsUp> {
public:
  CancelWhileTheBoxIsUp(wxWindow& cancel, bool* enabled) : m_cancel(cancel), m_enabled(enabled) {}

protected:
  int OnInvoked(wxMessageDialog*) const override {
    *m_enabled = m_cancel.IsEnabled();
    return wxID_OK;
  }

private:
  wxWindow& m_cancel;
  bool* m_enabled;
};

TEST_F(FrmMainTest, CancelIsOffBehindAnErrorBoxAndTheBarEmptiesAfterARunAndOnANewAttempt) {
  ShowAndWait();
  auto* bar = Control<CProgressBar>("ID_GAUGE");
  wxWindow* cancel = Control<wxWindow>("ID_BUTTON_CANCEL");
  frame->OnConnect(true);
  frame->OnBusy();
  frame->SetProgress(62.0f);
  EXPECT_EQ(bar->GetValue(), 62);
  EXPECT_TRUE(cancel->IsEnabled());
  bool enabledBehindTheBox = true;
  wxTEST_DIALOG(
      frame->ShowDialog("Get Bank", "Get Bank failed: No reply from drum", IProgress::kDlgError),
      CancelWhileTheBoxIsUp(*cancel, &enabledBehindTheBox));
  EXPECT_FALSE(enabledBehindTheBox);
  EXPECT_TRUE(cancel->IsEnabled()) << "still running after the box";
  frame->OnReady();
  EXPECT_FALSE(cancel->IsEnabled());
  EXPECT_EQ(bar->GetValue(), 0);

  // A box while no run goes on leaves Cancel off.
  wxTEST_DIALOG(frame->ShowDialog("Send Bank", "Unable to read bank file b: Permission denied",
                                  IProgress::kDlgError),
                TamvexTest::AnswerMessage(wxID_OK));
  EXPECT_FALSE(cancel->IsEnabled());

  // A new connection attempt starts from an empty bar.
  frame->SetProgress(40.0f);
  frame->EngineCreate();
  EXPECT_EQ(bar->GetValue(), 0);
  // The bar is tall enough to see, in the resource's colour.
  EXPECT_GE(bar->GetSize().y, 8);
  EXPECT_EQ(bar->GetForegroundColour(), wxColour(0x00, 0xA5, 0x00));
  EXPECT_FALSE(bar->AcceptsFocusFromKeyboard());
}

TEST_F(FrmMainTest, ButtonsHaveToolTipsShortcutsAndTheMenusWordsInLayoutOrder) {
  // Tab goes through the left panel, then the right one, each from the top.
  std::vector<wxString> order;
  for (wxWindow* child : frame->GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child)) {
      order.push_back(button->GetName());
      SCOPED_TRACE(button->GetName().ToStdString());
      EXPECT_FALSE(button->GetToolTipText().empty());
    }
  }
  EXPECT_EQ(order, (std::vector<wxString>{"ID_TOOL_MIDI_PORTS", "ID_TOOL_MIDI_TEST",
                                          "ID_TOOL_BANK_DOWNLOAD", "ID_TOOL_BANK_UPLOAD",
                                          "ID_BUTTON_CANCEL"}));
  const struct {
    const char* item;
    const char* label;
    const char* accelerator;
    const char* button;  // its label, or the words of its tool tip
  } commands[] = {
      {"ID_MENUITEM_BANK_UPLOAD", "Get Bank from Drum...", "Ctrl+G", "ID_TOOL_BANK_UPLOAD"},
      {"ID_MENUITEM_BANK_DOWNLOAD", "Send Bank to Drum...", "Ctrl+S", "ID_TOOL_BANK_DOWNLOAD"},
      {"ID_MENUITEM_MIDI_PORTS", "Setup...", "Ctrl+P", "ID_TOOL_MIDI_PORTS"},
      {"ID_MENUITEM_MIDI_TEST", "Test Connection", "Ctrl+T", "ID_TOOL_MIDI_TEST"},
      {"ID_MENUITEM_VIEW_MESSAGES", "Messages", "Ctrl+M", nullptr},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.item);
    wxMenuItem* item = frame->GetMenuBar()->FindItem(XRCID(c.item));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), c.label);
    std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
    ASSERT_NE(accelerator, nullptr);
    EXPECT_EQ(accelerator->ToString(), c.accelerator);
    if (c.button) {
      wxWindow* button = Control<wxWindow>(c.button);
      wxString words = item->GetItemLabelText();
      words.Replace("...", "");
      // The button says the menu's words, or its tool tip does.
      EXPECT_TRUE(button->GetLabel() == item->GetItemLabelText() || button->GetLabel() == words ||
                  button->GetToolTipText().StartsWith(words))
          << button->GetLabel() << " / " << button->GetToolTipText();
      EXPECT_TRUE(button->GetToolTipText().Contains(c.accelerator));
    }
  }
}

TEST_F(FrmMainTest, TheWindowCanBeMinimisedButNotResized) {
  EXPECT_TRUE(frame->HasFlag(wxMINIMIZE_BOX));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  ShowAndWait();
  // What a window manager that follows the hints reads: the functions of
  // the Motif hints (flags, functions, decorations, ...). GDK writes them
  // either as the functions allowed or, with its "all" bit, as those taken
  // away.
  TamvexTest::CXWindows windows;
  const std::vector<TamvexTest::CXWindows::SWindow> found =
      windows.WaitForOwn(TamvexTest::CXWindows::Exactly("Tamvex Manager"), 10s);
  ASSERT_FALSE(found.empty()) << windows.Seen();
  const std::string hints = TamvexTest::CommandOutput(
      "xprop -id " + std::to_string(found.front().id) + " _MOTIF_WM_HINTS");
  unsigned long flags = 0;
  unsigned long functions = 0;
  ASSERT_EQ(
      std::sscanf(hints.c_str(), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = %lx, %lx", &flags, &functions),
      2)
      << hints;
  constexpr unsigned long kFunctions = 1;  // the functions word counts
  constexpr unsigned long kAll = 1;
  constexpr unsigned long kResize = 2;
  constexpr unsigned long kMinimize = 8;
  ASSERT_TRUE(flags & kFunctions) << hints;
  const bool all = functions & kAll;
  EXPECT_EQ(all ? !(functions & kMinimize) : bool(functions & kMinimize), true) << hints;
  EXPECT_EQ(all ? !(functions & kResize) : bool(functions & kResize), false) << hints;
}

}  // namespace
