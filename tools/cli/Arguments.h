#pragma once

#include <string>
#include <vector>

namespace Cli {

// The command line as the system gave it, byte for byte, kept by main before
// the toolkit starts: the toolkit drops an argument that is not text in the
// locale's encoding (a file name in Latin-1 on a UTF-8 system), and such a
// file must still be usable.
void KeepArguments(int argc, char** argv);

// File names are converted as the toolkit converts them in the window: in
// the locale's encoding (UTF-8 when the locale names none), a byte that does
// not decode kept as a character of its own that converts back to that very
// byte. Sets the toolkit's file-name conversion so; main calls it once.
void UseFileNameEncoding();

// The arguments after the program's name, each converted as a file name,
// as UTF-8.
[[nodiscard]] std::vector<std::string> GetArguments();

// Whether text holds a character that stands for a byte that did not decode
// (see UseFileNameEncoding): right in a file name, not in a label.
[[nodiscard]] bool HoldsUndecodedBytes(const std::string& text);

}  // namespace Cli
