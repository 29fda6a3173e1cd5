// Ports that come, go and are renamed while the program runs, told by the
// MIDI service's port events (posted here as the port watch posts them):
// the main window's lamp, texts, runs and reconnection, and the port
// dialog's lists. Against the built-in emulated drum.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aboutdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/filesystem/TempDir.h"
#include "ivra/gui/DlgMIDI.h"
#include "ivra/gui/QuitSignals.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/StreamSpec.h"
#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"
#include "ui/DropTarget.h"
#include "ui/FrmMain.h"
#include "ui/MessageLog.h"

namespace {

using namespace std::chrono_literals;
using Ivra::MIDI::CEventPorts;
using Ivra::MIDI::EPortChange;
using TamvexTest::ChooseFile;
using TamvexTest::Click;
using TamvexTest::WhenModal;

const char kEmulator[] = "Tamvex Emulator";
const char kInputGone[] = "MIDI input \"Tamvex Emulator\" is gone.";
const char kOutputGone[] = "MIDI output \"Tamvex Emulator\" is gone.";
const char kPairTip[] = "MIDI in: Tamvex Emulator\nMIDI out: Tamvex Emulator";

// The main window on the stored emulator pair, connected, with the built-in
// MIDI service whose only device is the emulated drum.
class PortChangeTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    TamvexTest::FreshRun();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
  }
  void TearDownOnDisplay() override {
    if (frame && !wxTheApp->IsScheduledForDestruction(frame)) {
      delete frame;
    }
    wxTheApp->ProcessIdle();  // deletes a frame that destroyed itself
    frame = nullptr;
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
    temp.reset();
  }

  void StartConnected() {
    Ivra::MIDI::CStreamSpec(kEmulator, kEmulator, 8, 2048).ConfigWrite();
    frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    wxTheApp->SetTopWindow(frame);
    frame->PreRun();
    frame->Show();
    frame->Run();
    ASSERT_TRUE(WaitForStatus("Ready to roll"));
  }

  // As the port watch posts: queued, seen on the main loop.
  void Post(EPortChange change, bool source, const wxString& name,
            const wxString& oldName = wxString()) {
    wxQueueEvent(frame, new CEventPorts(change, source, name, oldName));
  }

  template <class T>
  T* Control(const char* name) {
    return dynamic_cast<T*>(frame->FindWindow(XRCID(name)));
  }
  wxString Status() { return frame->GetStatusLabel(); }
  bool Green() { return Control<wxStaticBitmap>("ID_BITMAP_CONNECTED")->IsShown(); }
  bool Enabled(const char* name) { return Control<wxWindow>(name)->IsEnabled(); }
  wxString PanelTip() { return Control<wxStaticText>("ID_TEXT_CONNECTED")->GetToolTipText(); }
  bool WaitForStatus(const wxString& text) {
    return TamvexTest::RunEventLoopUntil([&] { return Status() == text; }, 10s);
  }
  bool Logged(const wxString& text) {
    for (const CMessageLog::SEntry& entry : frame->GetMessageLog().GetEntries()) {
      if (entry.text == text) {
        return true;
      }
    }
    return false;
  }
  // A Get Bank of Bank 1 into file, started through its dialog; it runs
  // when this returns.
  // Connected, and then each request waits 400 ms for the drum's answer,
  // so a run can be caught while a request waits.
  void StartConnectedToASlowDrum() {
    StartConnected();
    Emulator::SSettings slow;
    slow.latency = 400ms;
    Emulator::GetBuiltinDrum().Configure(slow);
  }
  void StartGetBank(const wxString& file) {
    WhenModal<CDialogBankUpload>([&](CDialogBankUpload& dialog) {
      dialog.SetBank(0);
      wxTEST_DIALOG(Click(dialog, "ID_BUTTON_UPLOAD"), ChooseFile(file));
    });
    Click(*frame, "ID_TOOL_BANK_UPLOAD");
    ASSERT_TRUE(Enabled("ID_BUTTON_CANCEL")) << "the run is going: " << Status();
  }

  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  CFrmMain* frame = nullptr;
};

// A drop hands the file over and returns: the file manager's drag (and its
// pointer grab) ends at once, and the Send Bank dialog opens after it, in
// front, with the file and the keyboard.
TEST_F(PortChangeTest, ADropReturnsBeforeTheSendDialogOpensWithTheFile) {
  StartConnected();
  TamvexTest::CScratchDir scratch;
  const wxString file = (scratch.Path() / "Bank 3.tvx_bank").string();
  { std::ofstream(file.utf8_string()) << "a bank"; }
  bool returned = false;
  bool ranAfterTheDrop = false;
  bool seen = false;
  wxString preset;
  bool focused = false;
  WhenModal<CDialogBankDownload>([&](CDialogBankDownload& dialog) {
    ranAfterTheDrop = returned;
    preset = dialog.GetFile();
    // The keyboard is the dialog's once its loop has run a turn.
    focused = TamvexTest::RunEventLoopUntil(
        [&] {
          wxWindow* focus = wxWindow::FindFocus();
          return focus && wxGetTopLevelParent(focus) == &dialog;
        },
        5s);
    seen = true;
    dialog.EndModal(wxID_CANCEL);
  });
  auto* target = dynamic_cast<CDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxArrayString files;
  files.Add(file);
  EXPECT_TRUE(target->OnDropFiles(10, 10, files));
  returned = true;
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return seen; }, 20s));
  EXPECT_TRUE(ranAfterTheDrop);
  EXPECT_EQ(preset, file);
  EXPECT_TRUE(focused);
}

// A dropped name that is no readable file gets a box of its own, and no
// dialog.
TEST_F(PortChangeTest, ADroppedNameThatIsNoReadableFileGetsTheBox) {
  StartConnected();
  TamvexTest::CScratchDir scratch;
  const wxString missing = (scratch.Path() / "gone.tvx_bank").string();
  const wxString folder = scratch.Path().string();
  const struct {
    wxString file;
    wxString message;
  } cases[] = {
      {missing, "Unable to read " + missing + ": No such file or folder"},
      {folder, "Unable to read " + folder + ": not a file"},
  };
  auto* target = dynamic_cast<CDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.utf8_string());
    wxArrayString files;
    files.Add(c.file);
    EXPECT_TRUE(target->OnDropFiles(10, 10, files));
    TamvexTest::SMessageSeen seen;
    wxTEST_DIALOG(TamvexTest::RunEventLoopUntil([&] { return Logged(c.message); }, 10s),
                  TamvexTest::AnswerMessage(wxID_OK, &seen));
    EXPECT_EQ(seen.caption, "Send Bank to Drum");
    EXPECT_EQ(seen.message, c.message);
    EXPECT_TRUE(seen.style & wxICON_ERROR);
  }
}

TEST_F(PortChangeTest, AChosenPortThatGoesTurnsTheLampRedAndItsReturnReconnects) {
  StartConnected();
  EXPECT_EQ(PanelTip(), wxString("Drum software: 291 (build 1110)\n") + kPairTip);
  EXPECT_EQ(Control<wxStaticBitmap>("ID_BITMAP_CONNECTED")->GetToolTipText(), PanelTip());

  // Other ports come and go: nothing changes.
  Post(EPortChange::kAdded, true, "Synth:out");
  Post(EPortChange::kRemoved, false, "Synth:in");
  Post(EPortChange::kRenamed, true, "Other:midi", "Other:out");
  // A name that only begins like the chosen one.
  Post(EPortChange::kRemoved, true, "Tamvex Emulator 2");
  EXPECT_FALSE(TamvexTest::RunEventLoopUntil([&] { return !Green(); }, 300ms));
  EXPECT_EQ(Status(), "Ready to roll");

  const struct {
    const char* what;
    EPortChange goes;
    bool source;
    const char* goneAs;
    const char* oldName;
    EPortChange comes;
    const char* cameAs;
    const char* text;
  } cases[] = {
      {"the input removed and added", EPortChange::kRemoved, true, kEmulator, "",
       EPortChange::kAdded, kEmulator, kInputGone},
      {"the output removed and added", EPortChange::kRemoved, false, kEmulator, "",
       EPortChange::kAdded, kEmulator, kOutputGone},
      {"the input renamed away and back", EPortChange::kRenamed, true, "Drum:out", kEmulator,
       EPortChange::kRenamed, kEmulator, kInputGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Post(c.goes, c.source, c.goneAs, c.oldName);
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !Green(); }, 5s));
    EXPECT_EQ(Status(), c.text);
    EXPECT_TRUE(Logged(c.text));
    EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), "Disconnected");
    EXPECT_FALSE(Enabled("ID_TOOL_BANK_UPLOAD"));
    EXPECT_FALSE(Enabled("ID_TOOL_BANK_DOWNLOAD"));
    EXPECT_TRUE(Enabled("ID_TOOL_MIDI_TEST"));
    EXPECT_EQ(PanelTip(), wxString(c.text) + "\n" + kPairTip);
    EXPECT_FALSE(frame->GetAboutInfo().GetDescription().Contains("Drum software"));

    // Back: opened anew and handshaken with, no click.
    Post(c.comes, c.source, c.cameAs, c.goes == EPortChange::kRenamed ? c.goneAs : "");
    ASSERT_TRUE(WaitForStatus("Ready to roll"));
    EXPECT_TRUE(Green());
    EXPECT_TRUE(Enabled("ID_TOOL_BANK_UPLOAD"));
    EXPECT_EQ(PanelTip(), wxString("Drum software: 291 (build 1110)\n") + kPairTip);
  }

  // A drum stopped and started: both its ports go, then both come. The
  // first to go is the one named; one handshake follows.
  Post(EPortChange::kRemoved, true, kEmulator);
  Post(EPortChange::kRemoved, false, kEmulator);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !Green(); }, 5s));
  EXPECT_FALSE(TamvexTest::RunEventLoopUntil([&] { return Status() != kInputGone; }, 300ms));
  Emulator::GetBuiltinDrum().ResetRequestCount();
  Post(EPortChange::kAdded, true, kEmulator);
  Post(EPortChange::kAdded, false, kEmulator);
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  EXPECT_EQ(Emulator::GetBuiltinDrum().GetRequestCount(), 2u) << "one handshake, two queries";

  // Coming again while connected starts no new handshake.
  Emulator::GetBuiltinDrum().ResetRequestCount();
  Post(EPortChange::kAdded, true, kEmulator);
  EXPECT_FALSE(TamvexTest::RunEventLoopUntil([&] { return !Green(); }, 300ms));
  EXPECT_EQ(Emulator::GetBuiltinDrum().GetRequestCount(), 0u);
}

TEST_F(PortChangeTest, TestAfterAPortWentTriesThePairAgain) {
  StartConnected();
  Post(EPortChange::kRemoved, false, kEmulator);
  ASSERT_TRUE(WaitForStatus(kOutputGone));
  Click(*frame, "ID_TOOL_MIDI_TEST");
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  EXPECT_TRUE(Green());
}

// Cancel and a port that goes end a Get Bank while its request waits for
// the drum: at once, in the run's words; the late reply changes nothing.
TEST_F(PortChangeTest, ARunEndsAtOnceOnCancelAndWhenItsPortGoes) {
  TamvexTest::CScratchDir scratch;
  const wxString folder = TamvexTest::ToWx(scratch.Path());
  StartConnectedToASlowDrum();

  StartGetBank(folder + "/cancelled");
  Click(*frame, "ID_BUTTON_CANCEL");
  EXPECT_EQ(Status(), "Get Bank cancelled");
  EXPECT_FALSE(Enabled("ID_BUTTON_CANCEL"));
  EXPECT_TRUE(Green());
  EXPECT_TRUE(Enabled("ID_TOOL_BANK_UPLOAD"));
  // The reply that comes later is no answer to anything.
  EXPECT_FALSE(TamvexTest::RunEventLoopUntil([&] { return Status() != "Get Bank cancelled"; }, 1s));
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "cancelled.tvx_bank"));

  StartGetBank(folder + "/gone");
  const std::string failed = std::string("Get Bank failed: ") + kInputGone;
  TamvexTest::SMessageSeen seen;
  CEventPorts gone(EPortChange::kRemoved, true, kEmulator);
  wxTEST_DIALOG(frame->ProcessWindowEvent(gone), TamvexTest::AnswerMessage(wxID_OK, &seen));
  EXPECT_EQ(seen.message, failed);
  EXPECT_EQ(Status(), failed);
  EXPECT_FALSE(Green());
  EXPECT_FALSE(Enabled("ID_TOOL_BANK_UPLOAD"));
  EXPECT_FALSE(Enabled("ID_BUTTON_CANCEL"));
  EXPECT_TRUE(Enabled("ID_TOOL_MIDI_PORTS"));
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "gone.tvx_bank"));

  Post(EPortChange::kAdded, true, kEmulator);
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  EXPECT_TRUE(Green());
}

// An error box that, while it is open, lets the events already queued be
// handled, as the box's own event loop does, and records what the window
// showed then.
class CAnswerAfterQueuedEvents
    : public wxExpectModalBase<wxMessageDialog, CAnswerAfterQueuedEvents> {
public:
  explicit CAnswerAfterQueuedEvents(std::function<void()> inside) : m_inside(std::move(inside)) {}

protected:
  int OnInvoked(wxMessageDialog*) const override {
    wxTheApp->ProcessPendingEvents();
    m_inside();
    return wxID_OK;
  }

private:
  std::function<void()> m_inside;
};

// Stop and Quit while a request waits: the run ends at once as a Cancel,
// and the window goes with it.
TEST_F(PortChangeTest, StopAndQuitEndsTheRunAtOnceAndTheWindowGoes) {
  TamvexTest::CScratchDir scratch;
  StartConnectedToASlowDrum();
  StartGetBank(TamvexTest::ToWx(scratch.Path()) + "/quit");
  wxTEST_DIALOG(frame->Close(), TamvexTest::AnswerMessage(wxID_YES));
  EXPECT_EQ(Status(), "Get Bank cancelled");
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
}

// The work folders of transfers of this process that are there now.
size_t WorkFolders() {
  size_t count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(CTempDir::GetDefaultBase().utf8_string())) {
    if (entry.path().filename().string().rfind(CTempDir::kPrefix, 0) == 0) {
      ++count;
    }
  }
  return count;
}

// A signal to end the program is Stop and Quit without a question: a run
// ends as Cancel ends it, a dialog or box that is open ends as its Cancel
// would, and the window goes, leaving no work folder behind.
TEST_F(PortChangeTest, ASignalToQuitStopsTheRunEndsWhatIsOpenAndTheWindowGoes) {
  TamvexTest::CScratchDir scratch;
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"a Get Bank that runs",
       [&] {
         StartGetBank(TamvexTest::ToWx(scratch.Path()) + "/quit");
         EXPECT_EQ(WorkFolders(), 1u);
         ASSERT_EQ(::raise(SIGTERM), 0);
       }},
      {"the Get Bank dialog",
       [&] {
         WhenModal<CDialogBankUpload>([](CDialogBankUpload&) { ASSERT_EQ(::raise(SIGINT), 0); });
         Click(*frame, "ID_TOOL_BANK_UPLOAD");
       }},
      {"an error box",
       [&] {
         TamvexTest::WhenReady([] { return !TamvexTest::ModalDialogs().empty(); },
                               [] { ASSERT_EQ(::raise(SIGHUP), 0); });
         frame->ShowDialog("Get Bank", "Get Bank failed: No reply from drum",
                           IProgress::kDlgError);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartConnectedToASlowDrum();
    Ivra::CQuitSignals signals;
    ASSERT_TRUE(signals.Start([&](int) { frame->StopAndQuit(); }));
    c.run();
    ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
        [&] { return wxTheApp->IsScheduledForDestruction(frame); }, 10s))
        << Status();
    if (std::string(c.what) == "a Get Bank that runs") {
      EXPECT_EQ(Status(), "Get Bank cancelled");
    }
    wxTheApp->ProcessIdle();
    frame = nullptr;
    EXPECT_EQ(WorkFolders(), 0u);
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
  }
}

// A port that comes back while the error box of the run it ended is open
// is followed once the box has closed and the run has ended.
TEST_F(PortChangeTest, APortThatComesBackWhileABoxIsOpenIsFollowedAfterIt) {
  TamvexTest::CScratchDir scratch;
  StartConnectedToASlowDrum();
  StartGetBank(TamvexTest::ToWx(scratch.Path()) + "/held");

  Post(EPortChange::kAdded, false, kEmulator);
  CEventPorts gone(EPortChange::kRemoved, false, kEmulator);
  bool greenInside = true;
  wxString statusInside;
  wxTEST_DIALOG(frame->ProcessWindowEvent(gone), CAnswerAfterQueuedEvents([&] {
                  greenInside = Green();
                  statusInside = Status();
                }));
  EXPECT_FALSE(greenInside);
  EXPECT_EQ(statusInside, std::string("Get Bank failed: ") + kOutputGone);
  EXPECT_EQ(Status(), std::string("Get Bank failed: ") + kOutputGone);
  ASSERT_TRUE(WaitForStatus("Ready to roll")) << Status();
  EXPECT_TRUE(Green());
}

// The port dialog's lists follow the ports while it is open; a list keeps
// its selection while that name is listed, and selects nothing once it
// is not.
TEST_F(PortChangeTest, ThePortDialogsListsFollowThePortsAndKeepTheSelectionByName) {
  CDlgMIDI dialog(nullptr, wxID_ANY, "MIDI Interfaces", wxDefaultPosition, wxSize(400, 200),
                  wxCAPTION | wxRESIZE_BORDER);
  wxListBox* in = dialog.GetInputList();
  wxListBox* out = dialog.GetOutputList();
  const auto entries = [](const wxListBox* list) {
    std::vector<wxString> names;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
      names.push_back(list->GetString(i));
    }
    return names;
  };
  const auto selected = [](const wxListBox* list) {
    return list->GetSelection() == wxNOT_FOUND ? wxString("(none)") : list->GetStringSelection();
  };
  in->SetSelection(in->FindString(kEmulator, true));
  out->SetSelection(out->FindString(kEmulator, true));

  const struct {
    const char* what;
    EPortChange change;
    bool source;
    const char* name;
    const char* oldName;
    const char* select;  // in that list before the event; null: as it is
    std::vector<wxString> list;
    const char* selection;
  } steps[] = {
      {"a source comes",
       EPortChange::kAdded,
       true,
       "Synth:out",
       "",
       nullptr,
       {"<Disabled>", kEmulator, "Synth:out"},
       kEmulator},
      {"a destination comes",
       EPortChange::kAdded,
       false,
       "Synth:in",
       "",
       nullptr,
       {"<Disabled>", kEmulator, "Synth:in"},
       kEmulator},
      {"one that is listed comes again",
       EPortChange::kAdded,
       true,
       "Synth:out",
       "",
       nullptr,
       {"<Disabled>", kEmulator, "Synth:out"},
       kEmulator},
      {"another source goes",
       EPortChange::kRemoved,
       true,
       "Synth:out",
       "",
       nullptr,
       {"<Disabled>", kEmulator},
       kEmulator},
      {"one never listed goes",
       EPortChange::kRemoved,
       false,
       "Nowhere:in",
       "",
       nullptr,
       {"<Disabled>", kEmulator, "Synth:in"},
       kEmulator},
      {"the selected one is renamed",
       EPortChange::kRenamed,
       false,
       "Synth:midi_in",
       "Synth:in",
       "Synth:in",
       {"<Disabled>", kEmulator, "Synth:midi_in"},
       "(none)"},
      {"the selected one goes",
       EPortChange::kRemoved,
       true,
       kEmulator,
       "",
       kEmulator,
       {"<Disabled>"},
       "(none)"},
      {"and comes back, not selected by itself",
       EPortChange::kAdded,
       true,
       kEmulator,
       "",
       nullptr,
       {"<Disabled>", kEmulator},
       "(none)"},
      {"<Disabled> is no port",
       EPortChange::kRemoved,
       true,
       "<Disabled>",
       "",
       "<Disabled>",
       {"<Disabled>", kEmulator},
       "<Disabled>"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    wxListBox* list = step.source ? in : out;
    if (step.select) {
      list->SetSelection(list->FindString(step.select, true));
    }
    CEventPorts event(step.change, step.source, step.name, step.oldName);
    dialog.ProcessWindowEvent(event);
    EXPECT_EQ(entries(list), step.list);
    EXPECT_EQ(selected(list), step.selection);
  }
  // OK says what is missing, as for a list with nothing chosen.
  in->SetSelection(wxNOT_FOUND);
  out->SetSelection(out->FindString(kEmulator, true));
  Click(dialog, wxID_OK);
  EXPECT_EQ(dialog.GetProblem(),
            "Please choose a MIDI in port: without it the drum's answers cannot arrive.");
}

}  // namespace
