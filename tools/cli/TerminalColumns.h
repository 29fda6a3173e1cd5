#pragma once

namespace Cli {

// The width of the terminal at fd, in columns: what the terminal says
// (TIOCGWINSZ), else COLUMNS, else 80.
[[nodiscard]] unsigned TerminalColumns(int fd);

}  // namespace Cli
