#pragma once

#include <wx/datetime.h>
#include <wx/zipstrm.h>

namespace Ivra {
namespace Zip {

// An entry's time is kept in the MS-DOS form, which counts seconds in steps of
// two. The entry's central extra field carries the lost second as one byte:
// "1" when the DOS form of t lost part of it, else "0". It is the whole extra
// field, not a standard extra-field block.
bool FixZipEntryModDate(wxZipEntry* entry, const wxDateTime& t);

// t := the entry's stored time, plus the second its marker says was lost.
// An extra field that does not start with the number 1 (another tool's, or
// none) leaves the stored time as it is.
bool GetZipEntryModDate(wxZipEntry* entry, wxDateTime& t);

}  // namespace Zip
}  // namespace Ivra
