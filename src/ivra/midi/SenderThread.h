#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ivra/midi/MIDIBackend.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// Sends the System Exclusive requests of one output port, in order, on a
// thread of its own, and completes each from there: completion flag set, then
// the request's completion procedure (after which the request is not touched).
class CSenderThread {
public:
  explicit CSenderThread(IDestinationConnection& destination);
  // The request being sent is finished; requests still waiting are completed
  // without being sent. No completion runs after the destructor has returned.
  ~CSenderThread();
  CSenderThread(const CSenderThread&) = delete;
  CSenderThread& operator=(const CSenderThread&) = delete;

  void Queue(MIDISysexSendRequest* request);

private:
  void Run();
  static void Complete(MIDISysexSendRequest* request);

  IDestinationConnection& m_destination;
  std::mutex m_mutex;  // guards m_queue and m_stop
  std::condition_variable m_wake;
  std::deque<MIDISysexSendRequest*> m_queue;
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
