#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <wx/event.h>
#include <wx/timer.h>

#include "support/ConsoleEventLoop.h"

namespace {

using namespace std::chrono_literals;

TEST(ConsoleEventLoop, DeliversEventsQueuedFromAnotherThread) {
  wxEvtHandler handler;
  bool delivered = false;
  handler.Bind(wxEVT_THREAD, [&](wxThreadEvent&) { delivered = true; });
  std::thread sender([&] { wxQueueEvent(&handler, new wxThreadEvent()); });
  sender.join();
  EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return delivered; }, 2000ms));
}

TEST(ConsoleEventLoop, FiresOneShotTimers) {
  wxEvtHandler handler;
  wxTimer timer(&handler);
  int fired = 0;
  handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++fired; });
  timer.StartOnce(20);
  EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return fired > 0; }, 2000ms));
  TamvexTest::RunEventLoopFor(60ms);
  EXPECT_EQ(1, fired);
}

TEST(ConsoleEventLoop, GivesUpAtTheLimit) {
  EXPECT_FALSE(TamvexTest::RunEventLoopUntil([] { return false; }, 30ms));
}

}  // namespace
