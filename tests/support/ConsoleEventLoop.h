#pragma once

#include <chrono>
#include <functional>

namespace TamvexTest {

// Runs the toolkit's event loop (posted events, queued events, timers) until
// done() returns true or the time limit has passed. Returns done().
// done() is checked again after each event the loop handles; between events
// the loop sleeps, as the program's own loop does while it waits for the
// drum. A condition that changes without an event of this process (another
// process, the X server, a flag set by a thread) needs the overload below.
// Call it on the main thread of a test that links tamvex_test_console or
// tamvex_test_gui.
bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The same, and done() is also checked every `every`, whatever happens.
bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       std::chrono::milliseconds every);

// Runs the event loop for the given time, whatever happens.
void RunEventLoopFor(std::chrono::milliseconds time);

}  // namespace TamvexTest
