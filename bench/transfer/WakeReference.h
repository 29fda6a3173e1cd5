#pragma once

#include <chrono>
#include <filesystem>

namespace TamvexBench {

// The least a program of Get Bank asks of the main thread, without the
// manager: wake from a wait on a pipe that another thread writes (as the MIDI
// service's post wakes the event loop), write a program file in a work folder
// the way the manager does (create, the 271 bytes after the header, seek, the
// 24-byte header, close), and wake the other thread (as the next request
// wakes the drum's). The other thread answers after `gap`: zero, or a
// program's wire time. So the same system calls are timed done back to back
// and done once every gap, and the difference is what waking after a wait
// costs on this machine, not anything the manager does.
struct SWakeCost {
  // The main thread's CPU time per program.
  double cpuMs = 0;
  bool ok = false;
};

SWakeCost MeasureWakeReference(const std::filesystem::path& folder, std::chrono::microseconds gap,
                               unsigned programs);

}  // namespace TamvexBench
