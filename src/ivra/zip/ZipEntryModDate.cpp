#include "ivra/zip/ZipEntryModDate.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace Ivra {
namespace Zip {

bool FixZipEntryModDate(wxZipEntry* entry, const wxDateTime& t) {
  wxDateTime dos;
  dos.SetFromDOS(t.GetAsDOS());
  entry->SetExtra(dos != t ? "1" : "0", 1);
  return true;
}

bool GetZipEntryModDate(wxZipEntry* entry, wxDateTime& t) {
  t = entry->GetDateTime();
  const char* extra = entry->GetExtra();
  const size_t length = entry->GetExtraLen();
  long lost = 0;
  if (extra != nullptr && length > 0 && std::find(extra, extra + length, '\0') == extra + length) {
    const std::string text(extra, length);
    lost = std::strtol(text.c_str(), nullptr, 10);
  }
  // The DOS form loses at most one second. A bigger number is not this marker,
  // and adding it could run the time past its range.
  if (lost == 1) {
    t += wxTimeSpan::Seconds(1);
  }
  return true;
}

}  // namespace Zip
}  // namespace Ivra
