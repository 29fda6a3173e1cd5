#pragma once

#include <functional>

namespace TamvexBench {

// Runs the program's benchmarks inside one console event loop of the toolkit
// for the whole run: a MIDI service thread that posts wakes the active loop,
// and each timed step only dispatches. registerRows, when given, registers
// the benchmarks made at run time, before the flags are read. Returns the
// program's exit status.
int RunOnConsoleLoop(int argc, char** argv, const std::function<void()>& registerRows = {});

}  // namespace TamvexBench
