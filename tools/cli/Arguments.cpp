#include "cli/Arguments.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include <wx/strconv.h>
#include <wx/string.h>

namespace Cli {

namespace {

std::vector<std::string>& Kept() {
  static std::vector<std::string> arguments;
  return arguments;
}

// The toolkit's stand-ins for bytes that do not decode: the private-use
// characters U+100000 to U+1000FF, one for each byte value.
constexpr wxUint32 kFirstByteCharacter = 0x100000;
constexpr wxUint32 kLastByteCharacter = 0x1000FF;

}  // namespace

void KeepArguments(int argc, char** argv) {
  Kept().clear();
  for (int i = 1; i < argc; ++i) {
    Kept().emplace_back(argv[i]);
  }
}

void UseFileNameEncoding() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  // The C locale names plain ASCII, which no file name of a user is in.
  wxString encoding = codeset && *codeset && std::strcmp(codeset, "ANSI_X3.4-1968") != 0
                          ? wxString(codeset)
                          : wxString("UTF-8");
  static wxConvBrokenFileNames conversion(encoding);
  wxConvFileName = &conversion;
}

std::vector<std::string> GetArguments() {
  std::vector<std::string> arguments;
  for (const std::string& argument : Kept()) {
    const wxString text(argument.c_str(), *wxConvFileName);
    arguments.emplace_back(text.utf8_str().data());
  }
  return arguments;
}

bool HoldsUndecodedBytes(const std::string& text) {
  for (const wxUniChar ch : wxString::FromUTF8(text)) {
    if (ch.GetValue() >= kFirstByteCharacter && ch.GetValue() <= kLastByteCharacter) {
      return true;
    }
  }
  return false;
}

}  // namespace Cli
