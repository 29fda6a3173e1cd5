#include "cli/TerminalColumns.h"

#include <sys/ioctl.h>

#include <cstdlib>
#include <string>

namespace Cli {

unsigned TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  // A terminal that tells no size (a serial line, some emulators).
  const char* columns = std::getenv("COLUMNS");
  if (columns && *columns) {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    if (*end == '\0' && value > 0 && value < 10000) {
      return static_cast<unsigned>(value);
    }
  }
  return 80;
}

}  // namespace Cli
