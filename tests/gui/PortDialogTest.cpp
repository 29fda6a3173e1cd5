// Choosing the MIDI ports: the port dialog with its lists and validators, the
// MIDI handler, the stored choice; and the main window's connection attempts
// on the chosen pair, against the built-in emulated drum.
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/aboutdlg.h>
#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/gui/DlgMIDI.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/StreamSpec.h"
#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "ui/DialogBankUpload.h"
#include "ui/FrmMain.h"
#include "ui/MIDIHandler.h"

namespace {

using namespace std::chrono_literals;
using Emulator::kBuiltinDeviceName;
using Ivra::MIDI::CStreamSpec;
using TamvexTest::ChooseFile;
using TamvexTest::Click;
using TamvexTest::WhenModal;

// The lists, the stored names and the text of the settings file are all compared with this exact
// spelling.
const char kEmulator[] = "Tamvex Emulator";

// Every warning and error the toolkit logs, instead of a box.
class CRecordingLog : public wxLog {
public:
  // SetActiveTarget returns the target it replaces, so one call installs this log and remembers
  // the old one. Instances have to be destroyed in reverse order of creation, as scopes do, or a
  // dead log would become active again.
  CRecordingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
  ~CRecordingLog() override { wxLog::SetActiveTarget(m_previous); }
  std::vector<wxString> m_messages;

protected:
  void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override {
    // wxLog levels grow as they become less severe: wxLOG_Error is 1, wxLOG_Warning 2,
    // wxLOG_Message 3. So errors and warnings are kept, while plain messages and anything chattier
    // are dropped.
    if (level <= wxLOG_Warning) {
      m_messages.push_back(text);
    }
  }

private:
  wxLog* m_previous;
};

// Each test starts with an empty store and the built-in MIDI service, whose
// only device is the emulated drum with its default settings.
class PortDialogTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    TamvexTest::FreshRun();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    // The drum outlives a single test, and one test below leaves it with another dump version, so
    // the defaults are put back here.
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
  }
  void TearDownOnDisplay() override {
    if (frame) {
      // Deleting the frame destroys it on the spot, whereas Destroy() would leave a top-level
      // window to a later idle event. The temporary directory goes last, after the window and the
      // handler.
      delete frame;
      frame = nullptr;
    }
    handler.reset();
    temp.reset();
  }

  static void Store(const char* in, const char* out) {
    CStreamSpec(in, out, 8, 2048).ConfigWrite();
  }
  static wxString Stored(const char* key) {
    // Get(false) does not create a store, so one must already be active. The marker tells a key
    // that was never written from one that holds an empty string.
    return wxConfigBase::Get(false)->Read(key, wxString("(absent)"));
  }
  static std::vector<wxString> Entries(const wxListBox* list) {
    std::vector<wxString> entries;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
      entries.push_back(list->GetString(i));
    }
    return entries;
  }
  static void Choose(wxListBox* list, const wxString& name) {
    // The search is case-sensitive. A name that is not in the list gives wxNOT_FOUND, and
    // selecting that clears the selection instead of failing.
    list->SetSelection(list->FindString(name, true));
  }
  static void ChooseBoth(CDlgMIDI& dialog, const wxString& in, const wxString& out) {
    Choose(dialog.GetInputList(), in);
    Choose(dialog.GetOutputList(), out);
    // OK closes the dialog only if both names are real ports. After a refused pair it is still
    // modal, and the caller has to close it.
    Click(dialog, wxID_OK);
  }

  // The main window as the application makes it, up to its Run.
  void MakeFrame() {
    frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    wxTheApp->SetTopWindow(frame);
    // Run is left to the test because it can open the modal port dialog, and the answer to that
    // dialog must be registered with WhenModal beforehand.
    frame->PreRun();
    frame->Show();
  }
  template <class T>
  T* Control(const char* name) {
    // Gives null both for an unknown name and for a control of another type. The callers use the
    // result unchecked, so T must match the real control.
    return dynamic_cast<T*>(frame->FindWindow(XRCID(name)));
  }
  wxString Status() { return Control<wxStaticText>("ID_TEXT_STATUS")->GetLabel(); }
  bool Green() { return Control<wxStaticBitmap>("ID_BITMAP_CONNECTED")->IsShown(); }
  bool WaitForStatus(const wxString& text) {
    // The text must match exactly, and a status that already shows it ends the wait at once. After
    // a click on Test this still waits for the new handshake, because the click itself changes the
    // status to "Handshaking..." before it returns.
    return TamvexTest::RunEventLoopUntil([&] { return Status() == text; }, 10s);
  }

  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
  std::unique_ptr<CMIDIHandler> handler;
  // Owned by the fixture, through a plain pointer. A test that deletes the frame itself must set
  // this to null, or the teardown deletes it a second time.
  CFrmMain* frame = nullptr;
};

TEST_F(PortDialogTest, NothingStoredOpensNothing) {
  CStreamSpec spec;
  spec.ConfigRead();
  EXPECT_EQ(spec.GetInputName(), "<no name>");
  handler = std::make_unique<CMIDIHandler>();
  EXPECT_FALSE(handler->IsPortSelected());
  // A port object exists even when no port is selected, so a non-null result says nothing about a
  // connection; IsPortSelected does.
  EXPECT_NE(handler->GetPort(), nullptr);
}

TEST_F(PortDialogTest, ListsShowTheDevicesAfterDisabledAndPreselectTheStoredPair) {
  // Expected selections are row numbers: 0 is "<Disabled>", 1 the emulator, and wxNOT_FOUND means
  // no row is selected.
  const struct {
    const char* what;
    const char* in;
    const char* out;
    int inSelected;
    int outSelected;
  } cases[] = {
      {"both stored", kEmulator, kEmulator, 1, 1},
      {"stored in other letter case", "TAMVEX emulator", "tamvex EMULATOR", 1, 1},
      {"disabled input", "<Disabled>", kEmulator, 0, 1},
      // The lists are set up input first, and that stops at the first name
      // that is not there.
      {"input gone", "Old Interface", kEmulator, wxNOT_FOUND, wxNOT_FOUND},
      {"output gone", kEmulator, "Old Interface", 1, wxNOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.in, c.out);
    // The handler opens the stored pair when it is constructed, so Store has to come first. From
    // the second case on, the new handler is built before the assignment destroys the previous
    // one.
    handler = std::make_unique<CMIDIHandler>();
    // Installed after the handler is made, so only what is logged from here on counts, not what
    // opening a missing stored port may log.
    CRecordingLog log;
    std::vector<wxString> inputs;
    std::vector<wxString> outputs;
    // -2 is neither a row nor wxNOT_FOUND, which is -1. If the dialog never opened, the "gone"
    // cases would therefore fail instead of passing by accident.
    int inSelected = -2;
    int outSelected = -2;
    // Registered before OnPortSelect, because that call does not return until the dialog is
    // closed. The lambda runs inside the call, so its references to these locals are still valid.
    WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
      inputs = Entries(dialog.GetInputList());
      outputs = Entries(dialog.GetOutputList());
      inSelected = dialog.GetInputList()->GetSelection();
      outSelected = dialog.GetOutputList()->GetSelection();
      Click(dialog, wxID_CANCEL);
    });
    handler->OnPortSelect();
    const std::vector<wxString> expected = {"<Disabled>", kEmulator};
    EXPECT_EQ(inputs, expected);
    EXPECT_EQ(outputs, expected);
    EXPECT_EQ(inSelected, c.inSelected);
    EXPECT_EQ(outSelected, c.outSelected);
    // A name that is not there is no selection, not a warning.
    EXPECT_TRUE(log.m_messages.empty()) << log.m_messages.front();
    // Cancel opens the stored pair again, by its exact names.
    const bool exact = wxString(c.in) == kEmulator || wxString(c.out) == kEmulator;
    // One exact name is enough. With "Old Interface" and the emulator the output matches, so a
    // port counts as selected. With "TAMVEX emulator" and "tamvex EMULATOR" both rows are
    // preselected, yet neither name opens anything.
    EXPECT_EQ(handler->IsPortSelected(), exact);
    // Cancel leaves the stored spelling alone: "TAMVEX emulator" is not rewritten to the device's
    // own spelling.
    EXPECT_EQ(Stored("/MIDI/In/Name"), c.in);
  }
}

TEST_F(PortDialogTest, OkNeedsAPortInBothListsAndSaysWhatIsMissing) {
  const struct {
    const char* what;
    const char* in;  // null: nothing chosen
    const char* out;
    const char* problem;
  } cases[] = {
      {"nothing chosen", nullptr, nullptr,
       "Please choose a port in both lists: the drum answers on MIDI in and listens on MIDI out."},
      {"input disabled", "<Disabled>", kEmulator,
       "Please choose a MIDI in port: without it the drum's answers cannot arrive."},
      {"output not chosen", kEmulator, nullptr,
       "Please choose a MIDI out port: without it nothing reaches the drum."},
      {"both disabled", "<Disabled>", "<Disabled>",
       "Please choose a port in both lists: the drum answers on MIDI in and listens on MIDI out."},
  };
  handler = std::make_unique<CMIDIHandler>();
  std::vector<std::string> problems;
  std::vector<bool> stillOpen;
  wxString before;
  WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
    before = dialog.GetProblem();
    for (const auto& c : cases) {
      // All cases share one open dialog, so the previous choice is cleared first. A null name then
      // really means that no row is selected.
      dialog.GetInputList()->SetSelection(wxNOT_FOUND);
      dialog.GetOutputList()->SetSelection(wxNOT_FOUND);
      if (c.in) {
        Choose(dialog.GetInputList(), c.in);
      }
      if (c.out) {
        Choose(dialog.GetOutputList(), c.out);
      }
      Click(dialog, wxID_OK);
      // Still being modal is the sign that OK was refused.
      stillOpen.push_back(dialog.IsModal());
      problems.push_back(dialog.GetProblem().utf8_string());
    }
    // A valid pair at the end lets the dialog close; otherwise OnPortSelect would not return.
    ChooseBoth(dialog, kEmulator, kEmulator);
  });
  handler->OnPortSelect();
  EXPECT_TRUE(before.empty());
  // Stops here if the dialog never ran, since the loop below would index empty vectors.
  ASSERT_EQ(problems.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(stillOpen[i]);
    EXPECT_EQ(problems[i], cases[i].problem);
  }
  // Both chosen: taken, and stored.
  EXPECT_TRUE(handler->IsPortSelected());
  EXPECT_EQ(Stored("/MIDI/In/Name"), kEmulator);
  EXPECT_EQ(Stored("/MIDI/Out/Name"), kEmulator);
  // This test never calls Store, so the 8 and the 2048 come from the program's own defaults.
  EXPECT_EQ(Stored("/MIDI/In/BufferCnt"), "8");
  EXPECT_EQ(Stored("/MIDI/In/BufferSize"), "2048");
}

TEST_F(PortDialogTest, CancelKeepsTheStoredPair) {
  Store(kEmulator, kEmulator);
  handler = std::make_unique<CMIDIHandler>();
  ASSERT_TRUE(handler->IsPortSelected());
  WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
    // Both lists are changed before closing, so a dialog that saved its selections on the way out
    // would store "<Disabled>" and fail the check below.
    Choose(dialog.GetInputList(), "<Disabled>");
    Choose(dialog.GetOutputList(), "<Disabled>");
    // Takes the close box's route instead of the Cancel button; wxDialog treats the two alike.
    dialog.Close();
  });
  handler->OnPortSelect();
  EXPECT_TRUE(handler->IsPortSelected());
  EXPECT_EQ(Stored("/MIDI/In/Name"), kEmulator);
}

TEST_F(PortDialogTest, DialogIsLaidOutWithEveryControlWhole) {
  CDlgMIDI dialog(nullptr, 10000, "MIDI Interfaces", wxDefaultPosition, wxSize(400, 200),
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  EXPECT_EQ(dialog.GetName(), "dialog");
  EXPECT_TRUE(dialog.GetExtraStyle() & wxWS_EX_BLOCK_EVENTS);
  EXPECT_EQ(dialog.GetInputList()->GetId(), 10001);
  EXPECT_EQ(dialog.GetOutputList()->GetId(), 10002);
  dialog.Show();
  TamvexTest::RunEventLoopUntil([&] { return dialog.IsShownOnScreen(); }, 5s);
  // Positions and sizes are measured below, so pending layout events get time to be handled once
  // the window is on screen.
  TamvexTest::RunEventLoopFor(200ms);
  EXPECT_GE(dialog.GetSize().x, 400);
  EXPECT_GE(dialog.GetSize().y, 200);
  // Converted to screen coordinates because the controls are measured with GetScreenRect.
  const wxRect client(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize());
  std::vector<wxWindow*> controls;
  std::vector<wxString> texts;
  for (wxWindow* child : dialog.GetChildren()) {
    if (child->IsShown()) {
      controls.push_back(child);
      if (dynamic_cast<wxStaticText*>(child)) {
        texts.push_back(child->GetLabel());
      }
    }
  }
  // Which list is which cable; the problem line is hidden until needed.
  EXPECT_EQ(texts, (std::vector<wxString>{"MIDI in: the port the drum's MIDI OUT is cabled to",
                                          "MIDI out: the port the drum's MIDI IN is cabled to",
                                          "MIDI in", "MIDI out"}));
  ASSERT_EQ(controls.size(), 8u);  // two lines, two headings, two lists, two buttons
  for (size_t i = 0; i < controls.size(); ++i) {
    const wxRect rect = controls[i]->GetScreenRect();
    SCOPED_TRACE(controls[i]->GetLabel().ToStdString());
    EXPECT_TRUE(client.Contains(rect));
    EXPECT_GE(rect.height, controls[i]->GetBestSize().y);
    EXPECT_GE(rect.width, controls[i]->GetBestSize().x);
    // Comparing only with earlier controls checks each pair once, 28 pairs for 8 controls.
    // Rectangles that merely touch do not intersect.
    for (size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(rect.Intersects(controls[j]->GetScreenRect()));
    }
  }
  // Rows for a handful of interfaces without scrolling.
  for (wxListBox* list : {dialog.GetInputList(), dialog.GetOutputList()}) {
    EXPECT_GE(list->GetCountPerPage(), CDlgMIDI::kVisibleRows);
  }
  // The lists take the room; the buttons sit at the right, OK first.
  wxWindow* ok = dialog.FindWindow(wxID_OK);
  wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
  EXPECT_LT(ok->GetRect().x, cancel->GetRect().x);
  EXPECT_LE(dialog.GetClientSize().x - cancel->GetRect().GetRight(), 20);
  EXPECT_GT(dialog.GetInputList()->GetSize().y, ok->GetSize().y);
  EXPECT_FALSE(ok->GetToolTipText().empty());
  EXPECT_FALSE(cancel->GetToolTipText().empty());
}

TEST_F(PortDialogTest, DialogComesUpInTheMiddleOfTheMainWindow) {
  MakeFrame();
  for (const wxPoint& at : {wxPoint(40, 30), wxPoint(600, 500)}) {
    frame->Move(at);
    wxRect seen;
    wxRect around;
    WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
      seen = dialog.GetRect();
      // Read from the frame, not taken from the requested point, because a window manager may
      // place the window elsewhere.
      around = frame->GetRect();
      Click(dialog, wxID_CANCEL);
    });
    handler = std::make_unique<CMIDIHandler>();
    handler->OnPortSelect();
    SCOPED_TRACE(at.x);
    const wxPoint middle = seen.GetPosition() + seen.GetSize() / 2;
    const wxPoint aim = around.GetPosition() + around.GetSize() / 2;
    // Centring halves sizes in whole pixels, so odd sizes can shift the middle slightly; two
    // pixels are allowed.
    EXPECT_LE(std::abs(middle.x - aim.x), 2) << middle.x << " " << aim.x;
    EXPECT_LE(std::abs(middle.y - aim.y), 2) << middle.y << " " << aim.y;
  }
}

TEST_F(PortDialogTest, FirstStartAsksForPortsAndReachesTheDrum) {
  MakeFrame();
  std::vector<wxString> offered;
  WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
    offered = Entries(dialog.GetOutputList());
    EXPECT_EQ(dialog.GetTitle(), "MIDI Interfaces");
    EXPECT_EQ(dialog.GetParent(), frame);
    ChooseBoth(dialog, kEmulator, kEmulator);
  });
  frame->Run();
  EXPECT_EQ(offered, (std::vector<wxString>{"<Disabled>", kEmulator}));
  // The handshake needs the event loop to finish, so right after Run it is still pending.
  EXPECT_EQ(Status(), "Handshaking...");
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  EXPECT_TRUE(Green());
  EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), "Connected");
  EXPECT_TRUE(Control<wxWindow>("ID_TOOL_BANK_UPLOAD")->IsEnabled());
  // The About box names the service and, now, the drum's software.
  const wxString about = frame->GetAboutInfo().GetDescription();
  EXPECT_TRUE(about.Contains("MIDI service: built-in emulator only")) << about;
  EXPECT_TRUE(about.Contains("Drum software: 291 (build 1110)")) << about;

  // Test while connected: first disconnected and handshaking, then the new
  // handshake's outcome.
  Emulator::CDrum& drum = Emulator::GetBuiltinDrum();
  // Cleared so that the count at the end covers this one handshake and not the first.
  drum.ResetRequestCount();
  Click(*frame, "ID_TOOL_MIDI_TEST");
  EXPECT_FALSE(Green());
  EXPECT_EQ(Control<wxStaticText>("ID_TEXT_CONNECTED")->GetLabel(), "Disconnected");
  EXPECT_EQ(Status(), "Handshaking...");
  EXPECT_FALSE(Control<wxWindow>("ID_TOOL_BANK_UPLOAD")->IsEnabled());
  EXPECT_FALSE(frame->GetAboutInfo().GetDescription().Contains("Drum software"));
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  EXPECT_TRUE(Green());
  EXPECT_EQ(drum.GetRequestCount(), 2u);  // the version and the protocol query
}

TEST_F(PortDialogTest, NoUsablePairLeavesTheWindowAskingForPorts) {
  MakeFrame();
  WhenModal<CDlgMIDI>([](CDlgMIDI& dialog) { Click(dialog, wxID_CANCEL); });
  frame->Run();
  EXPECT_EQ(Status(), "Please select MIDI ports to get started");
  EXPECT_FALSE(Green());
  // Setup again: both directions disabled is refused with its reason, and
  // after Cancel nothing is stored and no dialog comes by itself.
  wxString problem;
  WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
    ChooseBoth(dialog, "<Disabled>", "<Disabled>");
    problem = dialog.GetProblem();
    // The refused OK left the dialog open, so it needs this Cancel before the click on Setup can
    // return.
    Click(dialog, wxID_CANCEL);
  });
  Click(*frame, "ID_TOOL_MIDI_PORTS");
  EXPECT_FALSE(problem.empty());
  EXPECT_EQ(Status(), "Please select MIDI ports to get started");
  EXPECT_EQ(Stored("/MIDI/Out/Name"), "(absent)");
}

TEST_F(PortDialogTest, ChoicesAreInTheFileAtOnceAndSurviveTestAndSetup) {
  TamvexTest::CScratchDir scratch;
  const wxString folder = TamvexTest::ToWx(scratch.Path());
  MakeFrame();
  WhenModal<CDlgMIDI>([](CDlgMIDI& dialog) { ChooseBoth(dialog, kEmulator, kEmulator); });
  frame->Run();
  // The ports are in the file as soon as they are taken.
  EXPECT_NE(TamvexTest::ReadBytes(TamvexTest::StoreFile()).find("[MIDI/In]\nName=Tamvex Emulator"),
            std::string::npos);
  ASSERT_TRUE(WaitForStatus("Ready to roll"));

  // A Get Bank of the third bank into another folder: the folder and the
  // bank are in the file while the program runs.
  WhenModal<CDialogBankUpload>([&](CDialogBankUpload& dialog) {
    // Banks count from 0 in the code and from 1 for the user: 2 here is "Bank 3" in the status,
    // Bank=3 in the file, and 2 again from LoadBank.
    dialog.SetBank(2);
    // The chosen name has no extension; the saved file is first.tvx_bank, while the status says
    // only "first".
    wxTEST_DIALOG(Click(dialog, "ID_BUTTON_UPLOAD"), ChooseFile(folder + "/first"));
  });
  Click(*frame, "ID_TOOL_BANK_UPLOAD");
  ASSERT_TRUE(WaitForStatus("Bank 3 saved to file first."));
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "first.tvx_bank"));
  TamvexTest::ExpectStoreFileHolds(folder, kEmulator, kEmulator);
  EXPECT_NE(TamvexTest::ReadBytes(TamvexTest::StoreFile()).find("\nBank=3\n"), std::string::npos)
      << TamvexTest::ReadBytes(TamvexTest::StoreFile());

  // Test and Setup make new engines; the next dialog still starts in that
  // folder with that bank.
  Click(*frame, "ID_TOOL_MIDI_TEST");
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  WhenModal<CDlgMIDI>([](CDlgMIDI& dialog) { ChooseBoth(dialog, kEmulator, kEmulator); });
  Click(*frame, "ID_TOOL_MIDI_PORTS");
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  TamvexTest::SChooserSeen chooser;
  int bank = -1;
  WhenModal<CDialogBankUpload>([&](CDialogBankUpload& dialog) {
    bank = dialog.GetBank();
    // The chooser is cancelled, so nothing is saved; only the folder and file name it proposed are
    // recorded.
    wxTEST_DIALOG(Click(dialog, "ID_BUTTON_UPLOAD"), ChooseFile(wxString(), &chooser, wxID_CANCEL));
  });
  Click(*frame, "ID_TOOL_BANK_UPLOAD");
  EXPECT_EQ(bank, 2);
  EXPECT_EQ(chooser.directory, folder);
  EXPECT_EQ(chooser.filename, "Bank 3.tvx_bank");

  // The window goes before the run is ended, and the file is checked before the next run starts.
  // The values loaded afterwards must therefore have come through the file.
  delete frame;
  frame = nullptr;
  TamvexTest::EndRun();
  TamvexTest::ExpectStoreFileHolds(folder, kEmulator, kEmulator);
  TamvexTest::NextRun();
  EXPECT_EQ(wxGetApp().LoadWorkingDir(), folder);
  EXPECT_EQ(wxGetApp().LoadBank(), 2);
}

// The drum's program-dump version decides who is told to update: a newer
// drum this program, an older one (or one without it) the drum.
TEST_F(PortDialogTest, AnUnfitDrumIsToldWhichSideNeedsTheUpdate) {
  // With a usable pair stored, Run connects without opening the dialog, so no WhenModal is needed.
  Store(kEmulator, kEmulator);
  MakeFrame();
  frame->Run();
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  const struct {
    int version;
    const char* text;
  } cases[] = {
      {4, "The OS in your drum is newer than this manager. Please update Tamvex Manager."},
      {2, "The OS in your drum is too old. Please upgrade."},
      {Emulator::SSettings::kNoProgDump, "The OS in your drum is too old. Please upgrade."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Emulator::SSettings drum;
    drum.progDumpVersion = c.version;
    Emulator::GetBuiltinDrum().Configure(drum);
    // The window is still connected from before; a new handshake is what makes it ask for the
    // changed version.
    Click(*frame, "ID_TOOL_MIDI_TEST");
    // The whole text: the label wraps the longer one.
    ASSERT_TRUE(
        TamvexTest::RunEventLoopUntil([&] { return frame->GetStatusLabel() == c.text; }, 10s))
        << frame->GetStatusLabel();
    EXPECT_FALSE(Green());
    EXPECT_FALSE(Control<wxWindow>("ID_TOOL_BANK_UPLOAD")->IsEnabled());
  }
}

}  // namespace
