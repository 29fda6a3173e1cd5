/*
 * Exercises the toolbar handler on real windows: each test makes a CToolBarHandler and passes it
 * identifiers, so the handler has to find the button by itself. The fixture makes its frame the
 * application's top window and puts the buttons in it before a test body runs. What the handler
 * did is then read back from the buttons, the sizer and single pixels of the bitmaps.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "support/GuiTest.h"
#include "ui/ToolBarHandler.h"

namespace {

// One flat colour per bitmap makes it plain which source a pixel came from after one bitmap is
// drawn over another.
wxBitmap Filled(int size, const wxColour& colour) {
  wxImage image(size, size);
  image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
  return wxBitmap(image);
}

// x and y must lie within the bitmap.
wxColour PixelAt(const wxBitmap& bitmap, int x, int y) {
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A top window with a button in a sizer, a bitmap button and the check-mark
// source, as a window with a real toolbar of bitmap buttons would have them.
class ToolBarHandlerTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    frame = new wxFrame(nullptr, wxID_ANY, "tools");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    button = new wxButton(frame, wxID_ANY, "Plain");
    sizer->Add(button);
    bitmapButton = new wxBitmapButton(frame, wxID_ANY, Filled(24, *wxBLUE));
    sizer->Add(bitmapButton);
    // Its generated identifier is not kept, so the window name is what tells it from the other
    // bitmap button. It stays out of the sizer, and the frame owns it as a child.
    new wxBitmapButton(frame, wxID_ANY, Filled(8, *wxRED), wxDefaultPosition, wxDefaultSize, 0,
                       wxDefaultValidator, "ID_BITMAPBUTTON_FAKE");
    frame->SetSizer(sizer);
    wxTheApp->SetTopWindow(frame);
  }

  // The frame destroys its child windows and its sizer, so the buttons must not be deleted
  // separately.
  void TearDownOnDisplay() override { delete frame; }

  wxFrame* frame = nullptr;
  wxButton* button = nullptr;
  wxBitmapButton* bitmapButton = nullptr;
};

TEST_F(ToolBarHandlerTest, EnableReachesTheButtonAndIgnoresUnknownIdentifiers) {
  CToolBarHandler tools;
  tools.ToolEnable(button->GetId(), false);
  EXPECT_FALSE(button->IsEnabled());
  // NewControlId reserves an identifier that no window has, so these calls must change neither
  // button.
  tools.ToolEnable(wxWindow::NewControlId(), false);
  tools.ToolSetToolTip(wxWindow::NewControlId(), "nobody");
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_TRUE(bitmapButton->IsEnabled());
  tools.ToolSetToolTip(button->GetId(), "Get a bank");
  EXPECT_EQ(button->GetToolTipText(), "Get a bank");
}

TEST_F(ToolBarHandlerTest, ShowHidesWithinTheSizer) {
  CToolBarHandler tools;
  tools.ToolShow(button->GetId(), false);
  EXPECT_FALSE(button->IsShown());
  // Asked through the sizer as well, because the sizer leaves hidden items out of the layout.
  EXPECT_FALSE(frame->GetSizer()->IsShown(button));
  tools.ToolShow(button->GetId(), true);
  EXPECT_TRUE(frame->GetSizer()->IsShown(button));
}

TEST_F(ToolBarHandlerTest, CheckDrawsTheMarkInTheLowerRightCornerAndUndoesIt) {
  CToolBarHandler tools;
  tools.ToolCheck(bitmapButton->GetId(), true);
  const wxBitmap checked = bitmapButton->GetBitmapLabel();
  // The mark is 8 pixels wide on a 24 pixel picture, so it covers 24 - 8 = 16 to 23 on both axes.
  EXPECT_EQ(PixelAt(checked, 23, 23), *wxRED);
  EXPECT_EQ(PixelAt(checked, 15, 15), *wxBLUE);  // just outside the 8 x 8 mark
  EXPECT_EQ(PixelAt(checked, 2, 2), *wxBLUE);

  tools.ToolCheck(bitmapButton->GetId(), false);
  EXPECT_EQ(PixelAt(bitmapButton->GetBitmapLabel(), 23, 23), *wxBLUE);

  // Both looks are stored once for the identifier.
  wxBitmap look;
  EXPECT_TRUE(GetBitmap(bitmapButton->GetId(), true, look));
  // ToolCheck has already stored this look, so a second one for the same identifier and state must
  // be refused.
  EXPECT_FALSE(SetBitmap(bitmapButton->GetId(), true, Filled(24, *wxGREEN)));
  EXPECT_FALSE(GetBitmap(button->GetId(), true, look));
  // A plain button has no bitmap to check.
  tools.ToolCheck(button->GetId(), true);
  EXPECT_FALSE(GetBitmap(button->GetId(), false, look));
}

}  // namespace
