#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "ivra/midi/MIDIBackend.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// Carries received messages from a transport's input thread to a thread of our
// own that hands them to the sink. JACK calls its input callback on its
// real-time thread, where nothing may block or allocate: Push only copies into
// a ring allocated up front and posts a semaphore. One producer, one consumer.
class CPacketRelay {
public:
  explicit CPacketRelay(IPacketSink& sink, size_t capacity = 1u << 16);
  ~CPacketRelay();
  CPacketRelay(const CPacketRelay&) = delete;
  CPacketRelay& operator=(const CPacketRelay&) = delete;

  // Called on the transport's input thread. False (and the message dropped)
  // when the ring has no room for it.
  bool Push(const uint8_t* data, size_t length, uint64_t timeStamp);
  // Ends the relay thread; messages not yet handed over are dropped. After it
  // returns the sink is not called any more. Push must not be called after.
  void Stop();
  uint64_t GetDropCount() const { return m_dropped.load(std::memory_order_relaxed); }

private:
  struct SHeader {
    uint64_t timeStamp;
    uint32_t length;
  };

  void Run();
  void Write(size_t at, const void* from, size_t length);
  void Read(size_t at, void* to, size_t length) const;

  IPacketSink& m_sink;
  std::vector<uint8_t> m_ring;  // size a power of two
  size_t m_mask;
  std::atomic<size_t> m_head{0};  // bytes ever written; only Push moves it
  std::atomic<size_t> m_tail{0};  // bytes ever read; only the relay thread moves it
  std::atomic<uint64_t> m_dropped{0};
  std::atomic<bool> m_stop{false};
  sem_t m_ready;
  std::vector<uint8_t> m_message;  // the relay thread's copy of one message
  std::thread m_thread;
};

// Steady-clock nanoseconds, the time stamp of received packets.
uint64_t NowNanoseconds();

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
