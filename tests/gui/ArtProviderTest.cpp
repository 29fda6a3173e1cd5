/*
 * Checks the pictures the art provider hands out: a repeated request gives the same pointer, an
 * icon lacking a size falls back to the document picture, and the image list is indexed by icon
 * value. The provider is reached through static calls, so its pictures are shared state, which the
 * fixture destroys after each test.
 */
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include "ivra/gui/ArtProvider.h"
#include "support/GuiTest.h"

namespace {

using Ivra::CArtProvider;

class ArtProviderTest : public TamvexTest::GuiTest {
protected:
  void TearDownOnDisplay() override { CArtProvider::Destroy(); }
};

bool SamePixels(const wxBitmap& a, const wxBitmap& b) {
  const wxImage ia = a.ConvertToImage();
  const wxImage ib = b.ConvertToImage();
  // Sizes are compared first, since std::equal trusts the second buffer to be as long as the
  // first: 768 bytes for 16 by 16. Alpha is kept apart from these RGB bytes and is not compared.
  return ia.GetSize() == ib.GetSize() &&
         std::equal(ia.GetData(), ia.GetData() + ia.GetWidth() * ia.GetHeight() * 3, ib.GetData());
}

TEST_F(ArtProviderTest, PicturesAreMadeOnceAndKeptBySize) {
  for (int icon = Ivra::kIconDocument; icon <= Ivra::kIconSettings; ++icon) {
    SCOPED_TRACE(icon);
    wxBitmap* small = CArtProvider::GetBitmap16(Ivra::EIcon(icon));
    wxBitmap* large = CArtProvider::GetBitmap32(Ivra::EIcon(icon));
    ASSERT_TRUE(small && small->IsOk());
    ASSERT_TRUE(large && large->IsOk());
    EXPECT_EQ(small->GetSize(), wxSize(16, 16));
    EXPECT_EQ(large->GetSize(), wxSize(32, 32));
    EXPECT_EQ(CArtProvider::GetBitmap16(Ivra::EIcon(icon)), small);
    EXPECT_EQ(CArtProvider::GetBitmap32(Ivra::EIcon(icon)), large);
  }
}

TEST_F(ArtProviderTest, PicturesWithoutTheirOwnSizeShowTheDocument) {
  const wxBitmap& document16 = *CArtProvider::GetBitmap16(Ivra::kIconDocument);
  const wxBitmap& document32 = *CArtProvider::GetBitmap32(Ivra::kIconDocument);
  // The fallback goes by size: kIconTip shows the document at 16 but has its own picture at 32.
  EXPECT_TRUE(SamePixels(*CArtProvider::GetBitmap16(Ivra::kIconTip), document16));
  EXPECT_TRUE(SamePixels(*CArtProvider::GetBitmap16(Ivra::kIconSettings), document16));
  EXPECT_TRUE(SamePixels(*CArtProvider::GetBitmap32(Ivra::kIconFolder), document32));
  EXPECT_FALSE(SamePixels(*CArtProvider::GetBitmap16(Ivra::kIconPiano), document16));
  EXPECT_FALSE(SamePixels(*CArtProvider::GetBitmap32(Ivra::kIconTip), document32));
  // 7 is a value of the enumeration without a picture of its own.
  EXPECT_EQ(CArtProvider::GetBitmap16(Ivra::EIcon(7)),
            CArtProvider::GetBitmap16(Ivra::kIconDocument));
}

TEST_F(ArtProviderTest, ImageListHoldsTheSevenSmallPicturesInOrder) {
  wxImageList* list = CArtProvider::GetImageList16();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetImageCount(), 7);
  EXPECT_EQ(list->GetSize(), wxSize(16, 16));
  EXPECT_TRUE(
      SamePixels(list->GetBitmap(Ivra::kIconPiano), *CArtProvider::GetBitmap16(Ivra::kIconPiano)));
  // GetBitmap16 gives the document for kIconTip, yet the list must hold a different picture at
  // that index.
  EXPECT_FALSE(SamePixels(list->GetBitmap(Ivra::kIconTip), list->GetBitmap(Ivra::kIconDocument)));
  EXPECT_EQ(CArtProvider::GetImageList16(), list);
}

}  // namespace
