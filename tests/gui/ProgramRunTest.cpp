// The whole program, started as the toolkit starts it (CApp::OnInit: the
// lock, the resource, the main window, the first connection attempt) with
// nothing stored, and used the way a newcomer uses it: every click and key
// is synthetic input on the X display (xdotool), into the program's real
// windows, modal dialogs and GTK file choosers. The test reads the window's
// texts and the files, and the emulated drum's memory.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/fs_mem.h>
#include <wx/listbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/gui/DlgMIDI.h"
#include "ivra/midi/MIDIService.h"
#include "support/ChildProcess.h"
#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/XWindows.h"
#include "support/transfer/BankFiles.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"
#include "ui/FrmMain.h"
#include "ui/MessageLog.h"

namespace {

using namespace std::chrono_literals;
using TamvexTest::WhenModal;
using TamvexTest::WhenShown;

bool Xdo(const std::string& arguments) {
  const int status = TamvexTest::RunCommand("xdotool " + arguments + " >/dev/null 2>&1");
  EXPECT_EQ(status, 0) << "xdotool " << arguments;
  return status == 0;
}

// Keys go to the window that has the focus; with no window manager on the
// display, that is the one the test gives it to.
void FocusWindowTitled(const std::string& title) {
  TamvexTest::CXWindows windows;
  EXPECT_TRUE(windows.Focus(getpid(), title, 10s))
      << "no window '" << title << "' took the focus; the display showed " << windows.Seen();
}

void ClickAt(const wxPoint& point) {
  Xdo("mousemove --sync " + std::to_string(point.x) + " " + std::to_string(point.y) + " click 1");
}

void ClickOn(const wxWindow* window) {
  const wxRect rect = window->GetScreenRect();
  ClickAt(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
}

void ClickOn(const wxWindow& parent, const char* resourceName) {
  const wxWindow* control = parent.FindWindow(XRCID(resourceName));
  ASSERT_NE(control, nullptr) << resourceName;
  ClickOn(control);
}

// The name field of GTK's save chooser, or its location field when it opens
// a file, gets the whole path. The chooser runs in this process: each step's
// keys are handled before the next step's are sent.
void TypePathIntoChooser(wxFileDialog& chooser, const wxString& path, bool save) {
  FocusWindowTitled(chooser.GetMessage().utf8_string());
  if (!save) {
    Xdo("key ctrl+l");
  }
  TamvexTest::After(300ms, [path] {
    Xdo("key ctrl+a");
    Xdo("type --delay 5 '" + path.utf8_string() + "'");
    TamvexTest::After(300ms, [] { Xdo("key Return"); });
  });
}

CFrmMain* MainWindow() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* frame = dynamic_cast<CFrmMain*>(window)) {
      return frame;
    }
  }
  return nullptr;
}

// The test main has put the built-in resource in place; the program's start
// puts it there itself.
void ForgetResource() {
  const char* const files[] = {"TamvexManager.xrc", "connected.png", "not_connected.png",
                               "tamvex-manager-48.png", "tamvex-manager-128.png"};
  const wxString unit = "XRC_resource/TamvexManager.cpp$";
  wxXmlResource::Get()->Unload("memory:" + unit + "TamvexManager.xrc");
  for (const char* file : files) {
    wxMemoryFSHandler::RemoveFile(unit + file);
  }
}

class ProgramRunTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    if (TamvexTest::RunCommand("command -v xdotool >/dev/null") != 0) {
      GTEST_SKIP() << "xdotool is missing";
    }
    temp = std::make_unique<TamvexTest::CPrivateTempDir>();
    ForgetResource();
    // A first start: nothing stored, and no store open until the program
    // opens it.
    TamvexTest::FreshRun();
    TamvexTest::EndRun();
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    Emulator::SSettings drum;
    // Slow enough that the window shows a transfer in progress.
    drum.latency = 5ms;
    Emulator::GetBuiltinDrum().Configure(drum);
    Emulator::CMemory demo;
    demo.LoadDemoContent();
    Emulator::GetBuiltinDrum().SetMemory(demo);
  }

  void TearDownOnDisplay() override {
    if (CFrmMain* frame = MainWindow()) {
      delete frame;
    }
    if (wxGetApp().GetConfig() == nullptr) {
      TamvexTest::NextRun();
    }
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
    temp.reset();
  }

  wxString Status() { return Text("ID_TEXT_STATUS"); }
  wxString Text(const char* name) {
    return dynamic_cast<wxStaticText*>(MainWindow()->FindWindow(XRCID(name)))->GetLabel();
  }
  bool Green() { return MainWindow()->FindWindow(XRCID("ID_BITMAP_CONNECTED"))->IsShown(); }
  // Whether the window's message log holds text.
  bool Logged(const wxString& text) {
    for (const CMessageLog::SEntry& entry : MainWindow()->GetMessageLog().GetEntries()) {
      if (entry.text == text) {
        return true;
      }
    }
    return false;
  }

  // Runs the event loop until the status line shows text; every status text
  // shown on the way is kept in seen.
  bool WaitForStatus(const wxString& text, std::vector<wxString>* seen = nullptr,
                     std::chrono::milliseconds limit = 30s) {
    return TamvexTest::RunEventLoopUntil(
        [&] {
          const wxString now = Status();
          if (seen && (seen->empty() || seen->back() != now)) {
            seen->push_back(now);
          }
          return now == text;
        },
        limit);
  }

  std::unique_ptr<TamvexTest::CPrivateTempDir> temp;
};

TEST_F(ProgramRunTest, SetupGetBankAndSendBankWithTheEmulatedDrum) {
  TamvexTest::CScratchDir scratch;
  const wxString folder = TamvexTest::ToWx(scratch.Path());
  const wxString bankFile = folder + "/e2e.tvx_bank";
  Emulator::CDrum& drum = Emulator::GetBuiltinDrum();

  // The port dialog comes up by itself: "Tamvex Emulator" both ways.
  std::vector<wxString> inputs;
  WhenModal<CDlgMIDI>([&](CDlgMIDI& dialog) {
    for (unsigned i = 0; i < dialog.GetInputList()->GetCount(); ++i) {
      inputs.push_back(dialog.GetInputList()->GetString(i));
    }
    FocusWindowTitled("MIDI Interfaces");
    // The emulator is listed last; the first row is "<Disabled>".
    for (wxListBox* list : {dialog.GetInputList(), dialog.GetOutputList()}) {
      ClickAt(list->GetScreenRect().GetPosition() + wxPoint(20, 10));
      Xdo("key End");
    }
    ClickOn(dialog.FindWindow(wxID_OK));
  });
  // A run that crashed left its work folder; it goes at this start, before
  // any transfer.
  const std::filesystem::path leftover = TamvexTest::PlantLeftover(temp->Base());
  ASSERT_TRUE(wxGetApp().OnInit());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  ASSERT_NE(MainWindow(), nullptr);
  EXPECT_EQ(inputs, (std::vector<wxString>{"<Disabled>", "Tamvex Emulator"}));
  EXPECT_EQ(Status(), "Handshaking...");
  ASSERT_TRUE(WaitForStatus("Ready to roll"));
  EXPECT_TRUE(Green());
  EXPECT_EQ(Text("ID_TEXT_CONNECTED"), "Connected");
  // The choice is on disk while the program runs.
  EXPECT_NE(TamvexTest::ReadBytes(TamvexTest::StoreFile()).find("[MIDI/Out]\nName=Tamvex Emulator"),
            std::string::npos)
      << TamvexTest::ReadBytes(TamvexTest::StoreFile());

  // Get Bank: the dialog, then the save chooser; the name is typed without
  // its extension.
  wxString proposed;
  WhenModal<CDialogBankUpload>([&](CDialogBankUpload& dialog) {
    FocusWindowTitled("Get Bank from Drum");
    ClickOn(dialog, "ID_BUTTON_UPLOAD");
  });
  WhenModal<wxFileDialog>([&](wxFileDialog& chooser) {
    proposed = chooser.GetFilename();
    TypePathIntoChooser(chooser, folder + "/e2e", true);
  });
  ClickOn(*MainWindow(), "ID_TOOL_BANK_UPLOAD");
  std::vector<wxString> seen;
  ASSERT_TRUE(WaitForStatus("Bank 1 saved to file e2e.", &seen));
  EXPECT_EQ(proposed, "Bank 1.tvx_bank");
  // While it ran, the status line named the program it was at; the log
  // keeps the run's start and end.
  EXPECT_NE(std::find_if(seen.begin(), seen.end(),
                         [](const wxString& text) {
                           return text.StartsWith("Getting bank 1: program ") &&
                                  text.EndsWith(" of 50");
                         }),
            seen.end());
  EXPECT_TRUE(Logged("Getting bank..."));
  EXPECT_TRUE(Logged("Bank 1 saved to file e2e."));
  // So is the folder it was saved in, at once.
  TamvexTest::ExpectStoreFileHolds(folder, "Tamvex Emulator", "Tamvex Emulator");
  std::vector<std::string> expected;
  for (unsigned location = 0; location < 50; ++location) {
    if (drum.GetProgram(0, location)) {
      expected.push_back(wxString::Format("Program %03u.tvxp", location).utf8_string());
    }
  }
  std::vector<std::string> got;
  for (const auto& [name, program] : TamvexTest::ReadBank(bankFile.utf8_string())) {
    got.push_back(name);
    EXPECT_TRUE(program.valid) << name;
    ASSERT_TRUE(drum.GetProgram(0, static_cast<unsigned>(program.program))) << name;
    EXPECT_EQ(program.data, drum.GetProgram(0, static_cast<unsigned>(program.program))->data)
        << name;
  }
  EXPECT_EQ(got, expected);

  // Send Bank of that file, into the same bank emptied meanwhile.
  Emulator::CMemory before = drum.GetMemory();
  for (unsigned location = 0; location < 50; ++location) {
    drum.EraseProgram(0, location);
  }
  WhenModal<CDialogBankDownload>([&](CDialogBankDownload& dialog) {
    FocusWindowTitled("Send Bank to Drum");
    ClickOn(dialog, "ID_BUTTON_SELECT_FILE");
  });
  WhenModal<wxFileDialog>(
      [&](wxFileDialog& chooser) { TypePathIntoChooser(chooser, bankFile, false); });
  WhenShown(
      []() -> wxWindow* {
        for (wxWindow* window : wxTopLevelWindows) {
          auto* dialog = dynamic_cast<CDialogBankDownload*>(window);
          if (dialog && dialog->IsModal() &&
              dialog->FindWindow(XRCID("ID_BUTTON_DOWNLOAD"))->IsEnabled()) {
            return dialog;
          }
        }
        return nullptr;
      },
      [&](wxWindow& dialog) {
        EXPECT_EQ(
            dynamic_cast<wxStaticText*>(dialog.FindWindow(XRCID("ID_STATIC_FILE")))->GetLabel(),
            "e2e.tvx_bank");
        FocusWindowTitled("Send Bank to Drum");
        ClickOn(dialog, "ID_BUTTON_DOWNLOAD");
      });
  ClickOn(*MainWindow(), "ID_TOOL_BANK_DOWNLOAD");
  seen.clear();
  // The safety copy found the bank empty, and the end says so (wrapped onto
  // the status line's two lines).
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] {
        if (seen.empty() || seen.back() != Status()) {
          seen.push_back(Status());
        }
        wxString line = Status();
        line.Replace("\n", " ");
        return line == "File e2e sent to Bank 1. It held no programs before.";
      },
      30s))
      << Status();
  EXPECT_NE(std::find_if(
                seen.begin(), seen.end(),
                [](const wxString& text) { return text.StartsWith("Sending bank 1: program "); }),
            seen.end());
  EXPECT_TRUE(Logged("Sending bank..."));
  EXPECT_TRUE(drum.GetMemory().CountPrograms() == before.CountPrograms());
  for (unsigned location = 0; location < 50; ++location) {
    const auto now = drum.GetProgram(0, location);
    const Emulator::SProgram* then = before.Get(0, location);
    ASSERT_EQ(now.has_value(), then != nullptr) << location;
    if (then) {
      EXPECT_EQ(now->data, then->data) << location;
    }
  }
  EXPECT_TRUE(Green());
  EXPECT_TRUE(MainWindow()->FindWindow(XRCID("ID_TOOL_BANK_UPLOAD"))->IsEnabled());

  // Ctrl+Q ends it; the choice and the folder are in the store afterwards.
  FocusWindowTitled("Tamvex Manager");
  Xdo("key ctrl+q");
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil(
      [] {
        wxTheApp->ProcessIdle();
        return MainWindow() == nullptr;
      },
      10s));
  wxGetApp().OnExit();
  TamvexTest::ExpectStoreFileHolds(folder, "Tamvex Emulator", "Tamvex Emulator");
}

}  // namespace
