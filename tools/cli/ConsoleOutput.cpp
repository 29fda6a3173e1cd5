/*
 * Writes text to C streams, flushing each time, and remembers the first error of each stream in a
 * map shared by the whole process. Lines and messages all pass through PutText, which notes
 * failures for WriteFailed to report later.
 */
#include "cli/ConsoleOutput.h"

#include <cerrno>
#include <cstring>
#include <map>

namespace Cli {

namespace {

constexpr const char* kPrefix = "tamvex-cli: ";

// The first failure of each stream: errno is gone by the time the command
// ends, and a stream's error flag keeps no reason.
std::map<std::FILE*, int>& Failures() {
  static std::map<std::FILE*, int> failures;
  return failures;
}

// Must directly follow the call it judges, while errno is still that call's; emplace keeps an
// earlier entry.
void Note(std::FILE* to, bool failed) {
  if (failed) {
    Failures().emplace(to, errno);
  }
}

}  // namespace

void PutText(std::FILE* to, const std::string& text) {
  if (!to) {
    return;
  }
  Note(to, std::fputs(text.c_str(), to) < 0);
  Note(to, std::fflush(to) != 0);
}

void PutLine(std::FILE* to, const wxString& text) {
  PutText(to, std::string(text.utf8_str()) + "\n");
}

void PutMessage(std::FILE* to, const wxString& text) {
  const std::string all(text.utf8_str());
  std::string lines;
  size_t start = 0;
  do {
    const size_t end = all.find('\n', start);
    lines += kPrefix + all.substr(start, end - start) + "\n";
    // "a\nb" gives two prefixed lines; a final newline adds no empty one, and empty text still
    // gives one bare prefix.
    start = end == std::string::npos ? all.size() : end + 1;
  } while (start < all.size());
  PutText(to, lines);
}

bool WriteFailed(std::FILE* to, std::string* reason) {
  Note(to, std::fflush(to) != 0);
  const auto failure = Failures().find(to);
  if (failure == Failures().end() && !std::ferror(to)) {
    return false;
  }
  if (reason) {
    *reason = failure != Failures().end() ? std::strerror(failure->second) : "";
  }
  return true;
}

}  // namespace Cli
