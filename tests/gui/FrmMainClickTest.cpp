// A real click on the main window's Cancel button: synthetic input on the
// display, so it runs with no other test's windows beside it (they would
// come up over it and take the click).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/event.h>
#include <wx/uiaction.h>

#include "FrmMainFixture.h"
#include "support/GuiTest.h"
#include "ui/ProgressBar.h"

namespace {

using namespace std::chrono_literals;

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

}  // namespace
