/*
 * Turns the pictures compiled into the program into bitmaps on first request and keeps them in
 * process-wide caches, so later requests return the same pointer. Both bitmap getters map the icon
 * to a slot, then fill that slot if it is empty. The image list is built whole and apart from
 * them. Destroy empties all three, and a later request builds its picture anew.
 */
#include "ivra/gui/ArtProvider.h"

#include <array>
#include <memory>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/mstream.h>

#include "ivra/gui/art/document16.xpm"
#include "ivra/gui/art/document32.xpm"
#include "ivra/gui/art/folder16.xpm"
#include "ivra/gui/art/piano16.xpm"
#include "ivra/gui/art/piano32.xpm"
#include "ivra/gui/art/samplib16.xpm"
#include "ivra/gui/art/samplib32.xpm"
#include "ivra/gui/art/settings16.xpm"
#include "ivra/gui/art/tip16.xpm"
#include "ivra/gui/art/tip32_png.h"
#include "ivra/gui/art/warning16.xpm"
#include "ivra/gui/art/warning32_png.h"

namespace Ivra {

namespace {

// One more than the last EIcon value. It sizes the caches and bounds the list's loop, so a new
// icon must raise it, or Slot turns that icon into the document.
constexpr int kIconCount = 7;

using BitmapCache = std::array<std::unique_ptr<wxBitmap>, kIconCount>;

BitmapCache g_bitmaps16;
BitmapCache g_bitmaps32;
std::unique_ptr<wxImageList> g_imageList16;

const char* const* Xpm16(int icon) {
  switch (icon) {
    case kIconPiano:
      return piano16_xpm;
    case kIconSampleLibrary:
      return samplib16_xpm;
    case kIconWarning:
      return warning16_xpm;
    case kIconTip:
      return tip16_xpm;
    case kIconFolder:
      return folder16_xpm;
    case kIconSettings:
      return settings16_xpm;
    default:
      return document16_xpm;
  }
}

// The image is decoded in full before the stream goes. The toolkit's PNG handler must be
// registered by then.
wxBitmap FromPng(const unsigned char* data, std::size_t size) {
  wxMemoryInputStream stream(data, size);
  return wxBitmap(wxImage(stream, wxBITMAP_TYPE_PNG));
}

// A value without a picture of its own (EIcon holds 0 to 7) shares the
// document's slot, as it gets that picture.
int Slot(EIcon icon) {
  return icon >= 0 && icon < kIconCount ? icon : kIconDocument;
}

}  // namespace

wxBitmap* CArtProvider::GetBitmap16(EIcon icon) {
  // The tip and settings pictures are offered in the image list only.
  const int slot = Slot(icon);
  std::unique_ptr<wxBitmap>& cached = g_bitmaps16[slot];
  if (!cached) {
    // Only the picture changes, not the slot: the tip, 4, gets a document bitmap of its own in
    // slot 4.
    const bool listOnly = slot == kIconTip || slot == kIconSettings;
    cached = std::make_unique<wxBitmap>(Xpm16(listOnly ? kIconDocument : slot));
  }
  return cached.get();
}

wxBitmap* CArtProvider::GetBitmap32(EIcon icon) {
  const int slot = Slot(icon);
  std::unique_ptr<wxBitmap>& cached = g_bitmaps32[slot];
  if (!cached) {
    switch (slot) {
      case kIconPiano:
        cached = std::make_unique<wxBitmap>(piano32_xpm);
        break;
      case kIconSampleLibrary:
        cached = std::make_unique<wxBitmap>(samplib32_xpm);
        break;
      case kIconWarning:
        cached = std::make_unique<wxBitmap>(FromPng(warning32_png, warning32_png_size));
        break;
      case kIconTip:
        cached = std::make_unique<wxBitmap>(FromPng(tip32_png, tip32_png_size));
        break;
      default:
        cached = std::make_unique<wxBitmap>(document32_xpm);
        break;
    }
  }
  return cached.get();
}

wxImageList* CArtProvider::GetImageList16() {
  if (!g_imageList16) {
    g_imageList16 = std::make_unique<wxImageList>(16, 16, true, kIconCount);
    for (int icon = 0; icon < kIconCount; ++icon) {
      // Added from 0 upwards, so an index in the list equals the EIcon value: the folder is at 5.
      g_imageList16->Add(wxBitmap(Xpm16(icon)));
    }
  }
  return g_imageList16.get();
}

// Pointers handed out earlier dangle after this, so no window may still use them.
void CArtProvider::Destroy() {
  for (BitmapCache* cache : {&g_bitmaps16, &g_bitmaps32}) {
    for (std::unique_ptr<wxBitmap>& bitmap : *cache) {
      bitmap.reset();
    }
  }
  g_imageList16.reset();
}

}  // namespace Ivra
