#include <gtest/gtest.h>

#include <sys/resource.h>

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

long VoluntarySwitchesOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// While nothing happens the loop sleeps: it does not wake up to look (a loop
// that looked every 2 ms woke 150 times here).
TEST(ConsoleEventLoop, SleepsWhileItWaits) {
  int checks = 0;
  const long before = VoluntarySwitchesOfThisThread();
  EXPECT_FALSE(TamvexTest::RunEventLoopUntil(
      [&] {
        ++checks;
        return false;
      },
      300ms));
  EXPECT_LE(VoluntarySwitchesOfThisThread() - before, 5);
  EXPECT_LE(checks, 5);
}

// A condition that no event of this process reports is looked at again at
// the given interval.
TEST(ConsoleEventLoop, LooksAgainAtAConditionNoEventReports) {
  std::atomic<bool> set{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(50ms);
    set = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return set.load(); }, 20s, 10ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  setter.join();
}

}  // namespace
