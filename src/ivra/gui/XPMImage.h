#pragma once

#include <wx/image.h>

namespace Ivra {

// A built-in XPM picture as an image. Pictures whose colours are all given
// as "c #RRGGBB" or "c None" (what our art script writes) are decoded here
// directly, which for a picture of full size takes a small part of the time
// the toolkit's general reader needs: that reader makes a string of every
// pixel. Any other picture goes to the toolkit's reader. "None" becomes the
// image's mask, as the toolkit makes it.
wxImage XPMToImage(const char* const* xpm);

}  // namespace Ivra
