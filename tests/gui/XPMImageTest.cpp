// Built-in XPM pictures decoded directly must look exactly as the toolkit's
// reader makes them.
#include <gtest/gtest.h>
#include <wx/image.h>

#include "ivra/gui/XPMImage.h"
#include "support/GuiTest.h"

#include "Resources/backdrop.xpm"
#include "Resources/tip16.xpm"

namespace {

class XPMImageTest : public TamvexTest::GuiTest {};

// Colour is compared just where a pixel is opaque, since two readers may hide different colours
// behind the mask. A failed ASSERT leaves this function but not the test that called it, so the
// next picture is still compared.
void ExpectSameLook(const wxImage& got, const wxImage& toolkit) {
  ASSERT_TRUE(got.IsOk());
  ASSERT_EQ(got.GetSize(), toolkit.GetSize());
  ASSERT_EQ(got.HasMask(), toolkit.HasMask());
  for (int y = 0; y < got.GetHeight(); ++y) {
    for (int x = 0; x < got.GetWidth(); ++x) {
      const bool masked = got.IsTransparent(x, y);
      ASSERT_EQ(masked, toolkit.IsTransparent(x, y)) << x << "," << y;
      if (!masked) {
        ASSERT_EQ(got.GetRed(x, y), toolkit.GetRed(x, y)) << x << "," << y;
        ASSERT_EQ(got.GetGreen(x, y), toolkit.GetGreen(x, y)) << x << "," << y;
        ASSERT_EQ(got.GetBlue(x, y), toolkit.GetBlue(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(XPMImageTest, BuiltInPicturesLookAsTheToolkitReadsThem) {
  ExpectSameLook(Ivra::XPMToImage(backdrop_xpm), wxImage(backdrop_xpm));
  ExpectSameLook(Ivra::XPMToImage(tip16_xpm), wxImage(tip16_xpm));
}

// The header means 3 wide, 2 high, 3 colours, 1 character for each pixel. Row "ab." puts the
// opaque 0xFE00FE at (0, 0) and the transparent pixel at (1, 0). The first must keep its exact red
// value and stay visible.
TEST_F(XPMImageTest, TransparencyBecomesAMaskOfAnUnusedColour) {
  static const char* const picture[] = {
      "3 2 3 1", "a c #FE00FE", "b c None", ". c #000000", "ab.", "..b",
  };
  const wxImage image = Ivra::XPMToImage(picture);
  ExpectSameLook(image, wxImage(picture));
  EXPECT_TRUE(image.IsTransparent(1, 0));
  EXPECT_FALSE(image.IsTransparent(0, 0));
  EXPECT_EQ(image.GetRed(0, 0), 0xFE);
}

// One picture mixes a colour name with a hexadecimal value, and both pixels must come out right.
TEST_F(XPMImageTest, ColoursByNameGoToTheToolkitsReader) {
  static const char* const picture[] = {
      "2 1 2 1",
      "r c red",
      "g c #00FF00",
      "rg",
  };
  const wxImage image = Ivra::XPMToImage(picture);
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetRed(0, 0), 255);
  EXPECT_EQ(image.GetGreen(1, 0), 255);
}

}  // namespace
