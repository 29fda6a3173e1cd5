#include "ivra/midi/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ivra::MIDI::Service::WaitUntil;

// By a step: the condition is asked at once, and again until it holds; a
// deadline already passed still asks once.
TEST(Wait, ByAStepAsksUntilTheConditionHolds) {
  const struct {
    const char* name;
    int holdsAt;  // the ask at which the condition first holds; 0: never
    Clock::duration limit;
    bool held;
  } cases[] = {
      {"holds at once, deadline passed", 1, -1s, true},
      {"holds at the third ask", 3, 10s, true},
      {"never holds, deadline passed", 0, -1s, false},
      {"never holds within a short deadline", 0, 5ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0;
    const Clock::time_point deadline = Clock::now() + c.limit;
    EXPECT_EQ(c.held, WaitUntil(deadline, 1ms, [&] { return ++asked == c.holdsAt; }));
    if (!c.held) {
      EXPECT_GE(Clock::now(), deadline);
    }
    EXPECT_GE(asked, 1);
  }
}

// By a condition variable: woken by the thread that makes it hold.
TEST(Wait, ByAConditionVariableWakesWhenSignalled) {
  std::mutex mutex;
  std::condition_variable signal;
  bool done = false;
  std::thread other([&] {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    signal.notify_all();
  });
  std::unique_lock<std::mutex> lock(mutex);
  EXPECT_TRUE(WaitUntil(lock, signal, Clock::now() + 10s, [&] { return done; }));
  lock.unlock();
  other.join();
  lock.lock();
  done = false;
  EXPECT_FALSE(WaitUntil(lock, signal, Clock::now() + 1ms, [&] { return done; }));
}

}  // namespace
