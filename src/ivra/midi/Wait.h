#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Ivra {
namespace MIDI {
namespace Service {

// The one way the MIDI service waits: until a condition holds or a deadline
// has passed, whichever comes first; true when the condition held. Every
// wait has a deadline.

// For what a thread of the server's changes and tells nobody of (a graph
// switched, a link taken down, a client's socket freed): done is asked at
// once and then every step.
template <typename TDone>
bool WaitUntil(std::chrono::steady_clock::time_point deadline,
               std::chrono::steady_clock::duration step, const TDone& done) {
  for (;;) {
    if (done()) {
      return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(step, deadline - now));
  }
}

// For what a thread of ours signals on a condition variable, with lock
// held on its mutex.
template <typename TDone>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal,
               std::chrono::steady_clock::time_point deadline, const TDone& done) {
  return signal.wait_until(lock, deadline, done);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
