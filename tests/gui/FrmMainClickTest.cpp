// A real click on the main window's Cancel button and real keys in the
// window and the Send dialog: synthetic input on the display, so it runs
// with no other test's windows beside it (they would come up over it and
// take the input).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/event.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <vector>

#include <gtk/gtk.h>
#include <wx/stattext.h>

#include "FrmMainFixture.h"
#include "support/ZipBytes.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"
#include "ui/DialogBankDownload.h"
#include "support/GuiTest.h"
#include "ui/ProgressBar.h"

namespace {

using namespace std::chrono_literals;

// A key as the toolkit hands it to the window first (the hook every
// top-level window sees before the control with the focus).
void PressKey(wxWindow& window, int key) {
  wxKeyEvent press(wxEVT_CHAR_HOOK);
  press.m_keyCode = key;
  press.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(press);
}

TEST_F(FrmMainTest, CancelClickIsReportedOnceByTheNextProgress) {
  // Away from the middle of the screen, where the windows of other tests on
  // the same display come up.
  frame->Move(8, 8);
  ShowAndWait();
  frame->Raise();
  frame->OnBusy();
  wxButton* cancel = Control<wxButton>("ID_BUTTON_CANCEL");
  int clicks = 0;
  cancel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
    ++clicks;
    event.Skip();  // on to the window's own handler
  });

  // A real click on the screen; the request waits for the next report.
  wxUIActionSimulator mouse;
  mouse.MouseMove(cancel->GetScreenRect().GetPosition() + wxPoint(10, 10));
  mouse.MouseClick();
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return clicks == 1; }, 5s));
  TamvexTest::RunEventLoopFor(100ms);

  EXPECT_TRUE(frame->SetProgress(37.9f));
  EXPECT_EQ(Control<CProgressBar>("ID_GAUGE")->GetValue(), 37);
  EXPECT_FALSE(frame->SetProgress(40.0f));
  // OnReady does not clear a pending request.
  wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
  click.SetEventObject(cancel);
  cancel->GetEventHandler()->ProcessEvent(click);
  frame->OnReady();
  EXPECT_TRUE(frame->SetProgress(0.0f));
  EXPECT_FALSE(frame->SetProgress(0.0f));
}

// Escape in the window is Cancel while a transfer runs, wherever the focus
// is; with nothing running it asks nothing of anyone.
TEST_F(FrmMainTest, EscapeCancelsARunningTransfer) {
  frame->Move(8, 8);
  ShowAndWait();
  frame->Raise();
  wxButton* cancel = Control<wxButton>("ID_BUTTON_CANCEL");
  int clicks = 0;
  cancel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
    ++clicks;
    event.Skip();
  });
  int keys = 0;
  frame->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
    ++keys;
    event.Skip();
  });

  // Idle: the key goes by and nothing is cancelled.
  PressKey(*frame, WXK_ESCAPE);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(frame->SetProgress(10));

  frame->OnBusy();
  PressKey(*frame, WXK_ESCAPE);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(frame->SetProgress(20));
  frame->OnReady();
}

class SendDialogKeysTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    folder = std::filesystem::path(TamvexTest::TestHome().utf8_string()) / "keys";
    std::filesystem::create_directories(folder);
    std::vector<TamvexTest::SZipEntry> entries;
    for (unsigned location : {0U, 1U}) {
      entries.push_back(TamvexTest::ProgramFileEntry(TamvexTest::ProgramEntryName(location),
                                                     static_cast<int32_t>(location),
                                                     TamvexTest::BankProgram(location)));
    }
    TamvexTest::WriteBytes((folder / "Bank 1.tvx_bank").string(), TamvexTest::BuildZip(entries));
  }

  // Runs the dialog for real with its file set; once it is up, the key goes
  // in: Return as GTK takes it (the window's default button is pressed),
  // the others as the toolkit hands them to the dialog.
  int TypeInSendDialog(int key) {
    CDialogBankDownload dialog;
    dialog.SetFile(wxString::FromUTF8((folder / "Bank 1.tvx_bank").string()));
    dialog.Move(8, 8);
    TamvexTest::WhenReady([&] { return dialog.IsShownOnScreen(); },
                          [&dialog, key] {
                            if (key == WXK_RETURN) {
                              gtk_window_activate_default(GTK_WINDOW(dialog.m_widget));
                            } else {
                              PressKey(dialog, key);
                            }
                          });
    return dialog.ShowModal();
  }

  std::filesystem::path folder;
};

// Return sends (the dialog ends as Send ends it), Escape cancels.
TEST_F(SendDialogKeysTest, ReturnSendsAndEscapeCancels) {
  EXPECT_EQ(TypeInSendDialog(WXK_RETURN), 0);
  EXPECT_EQ(TypeInSendDialog(WXK_ESCAPE), 1);
}

}  // namespace
