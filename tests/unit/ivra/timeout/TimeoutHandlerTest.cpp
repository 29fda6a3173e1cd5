#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ivra/port/TimeoutHandlerEx.h"
#include "support/ConsoleEventLoop.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using TamvexTest::RunEventLoopFor;
using TamvexTest::RunEventLoopUntil;

// Records when each timer fired. The timers promise never to fire early; how
// late they fire depends on the load of the machine, so the tests bound the
// time from below and only loosely from above.
class CRecorder : public Ivra::Port::CTimeoutHandlerEx {
public:
  void OnTimeout() override { m_first.push_back(Clock::now()); }
  void OnTimeoutSecond() override { m_second.push_back(Clock::now()); }

  std::vector<Clock::time_point> m_first;
  std::vector<Clock::time_point> m_second;
};

milliseconds Since(Clock::time_point start, Clock::time_point t) {
  return std::chrono::duration_cast<milliseconds>(t - start);
}

TEST(TimeoutHandler, FiresOnceAfterItsTimeAndNotAgain) {
  CRecorder timer;
  const auto start = Clock::now();
  ASSERT_TRUE(timer.StartTimer(100));
  ASSERT_TRUE(RunEventLoopUntil([&] { return !timer.m_first.empty(); }, milliseconds(5000)));
  EXPECT_GE(Since(start, timer.m_first[0]), milliseconds(100));
  RunEventLoopFor(milliseconds(350));
  EXPECT_EQ(timer.m_first.size(), 1u);
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_TRUE(timer.m_second.empty());
}

// Time passes in these tests with the event loop standing still, so that a
// timer cannot fire before the test's next step, however late the machine
// lets the test run: a restart that kept the first time would fire at once.
void LetTimePass(milliseconds time) {
  std::this_thread::sleep_for(time);
}

TEST(TimeoutHandler, StartingAgainWhileRunningRestartsTheTime) {
  CRecorder timer;
  ASSERT_TRUE(timer.StartTimer(300));
  LetTimePass(milliseconds(150));
  const auto restart = Clock::now();
  ASSERT_TRUE(timer.StartTimer(300));
  ASSERT_TRUE(RunEventLoopUntil([&] { return !timer.m_first.empty(); }, milliseconds(5000)));
  EXPECT_GE(Since(restart, timer.m_first[0]), milliseconds(300));
  RunEventLoopFor(milliseconds(350));
  EXPECT_EQ(timer.m_first.size(), 1u);
}

TEST(TimeoutHandler, StoppedTimerDoesNotFireAndStoppingAnIdleOneIsHarmless) {
  CRecorder timer;
  timer.StopTimer();
  timer.StopTimerIfRunning();
  ASSERT_TRUE(timer.StartTimer(100));
  timer.StopTimer();
  EXPECT_FALSE(timer.IsRunning());
  RunEventLoopFor(milliseconds(300));
  EXPECT_TRUE(timer.m_first.empty());
}

TEST(TimeoutHandler, DestroyingARunningTimerEndsIt) {
  auto timer = std::make_unique<CRecorder>();
  ASSERT_TRUE(timer->StartTimer(50));
  ASSERT_TRUE(timer->StartTimerSecond(50));
  timer.reset();
  // Anything still due would call into freed memory, which the sanitizers see.
  RunEventLoopFor(milliseconds(200));
}

TEST(TimeoutHandlerEx, SecondTimerRefusesARestartAndKeepsItsRemainingTime) {
  CRecorder timer;
  const auto start = Clock::now();
  ASSERT_TRUE(timer.StartTimerSecond(300));
  LetTimePass(milliseconds(100));
  EXPECT_FALSE(timer.StartTimerSecond(5000));
  ASSERT_TRUE(RunEventLoopUntil([&] { return !timer.m_second.empty(); }, milliseconds(4000)));
  EXPECT_GE(Since(start, timer.m_second[0]), milliseconds(300));
  EXPECT_TRUE(timer.m_first.empty());
  // Once it has fired, it may be started again.
  EXPECT_TRUE(timer.StartTimerSecond(50));
  ASSERT_TRUE(RunEventLoopUntil([&] { return timer.m_second.size() == 2; }, milliseconds(5000)));
}

TEST(TimeoutHandlerEx, TheTwoTimersRunIndependently) {
  CRecorder timer;
  ASSERT_TRUE(timer.StartTimer(100));
  ASSERT_TRUE(timer.StartTimerSecond(200));
  timer.StopTimer();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !timer.m_second.empty(); }, milliseconds(5000)));
  EXPECT_TRUE(timer.m_first.empty());

  ASSERT_TRUE(timer.StartTimer(100));
  ASSERT_TRUE(timer.StartTimerSecond(100));
  timer.StopTimerSecond();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !timer.m_first.empty(); }, milliseconds(5000)));
  RunEventLoopFor(milliseconds(200));
  EXPECT_EQ(timer.m_second.size(), 1u);
}

TEST(TimeoutHandlerEx, IsATypeTheToolkitKnowsByName) {
  CRecorder timer;
  EXPECT_TRUE(timer.IsKindOf(wxCLASSINFO(Ivra::Port::CTimeoutHandlerEx)));
  EXPECT_STREQ(wxCLASSINFO(Ivra::Port::CTimeoutHandlerEx)->GetClassName(), L"CTimeoutHandlerEx");
}

}  // namespace
