#include "ivra/filesystem/PrintableName.h"

namespace Ivra {
namespace FileSystem {

namespace {

// Characters that move the cursor, break the line or turn the text around
// where they stand, though no terminal sequence needs them: a name must not
// make its line look like another one.
bool IsLayoutMark(wxUint32 c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

wxString PrintableName(const wxString& name) {
  wxString shown;
  shown.reserve(name.length());
  for (const wxUniChar ch : name) {
    const wxUint32 c = ch.GetValue();
    switch (c) {
      case '\\':
        shown += "\\\\";
        continue;
      case '\t':
        shown += "\\t";
        continue;
      case '\n':
        shown += "\\n";
        continue;
      case '\r':
        shown += "\\r";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      shown += wxString::Format("\\x%02x", static_cast<unsigned>(c));
    } else if ((c >= 0x80 && c <= 0x9F) || IsLayoutMark(c)) {
      // A terminal in UTF-8 takes U+009B as the start of a command.
      shown += wxString::Format("\\u%04x", static_cast<unsigned>(c));
    } else {
      shown += ch;
    }
  }
  return shown;
}

wxString ShortPrintableName(const wxString& name, size_t longest) {
  const wxString shown = PrintableName(name);
  if (shown.length() <= longest) {
    return shown;
  }
  return shown.Left(longest / 2) + "..." + shown.Right(longest / 2);
}

}  // namespace FileSystem
}  // namespace Ivra
