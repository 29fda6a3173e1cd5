#pragma once

#include <chrono>
#include <functional>

namespace TamvexTest {

// Runs the toolkit's event loop (posted events, queued events, timers) until
// done() returns true or the time limit has passed. Returns done().
// Call it on the main thread of a test that links tamvex_test_console or
// tamvex_test_gui.
bool RunEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Runs the event loop for the given time, whatever happens.
void RunEventLoopFor(std::chrono::milliseconds time);

}  // namespace TamvexTest
