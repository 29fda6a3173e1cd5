#include "ivra/midi/SenderThread.h"

namespace Ivra {
namespace MIDI {
namespace Service {

CSenderThread::CSenderThread(IDestinationConnection& destination) : m_destination(destination) {
  m_thread = std::thread([this] { Run(); });
}

CSenderThread::~CSenderThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void CSenderThread::Queue(MIDISysexSendRequest* request) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(request);
  }
  m_wake.notify_one();
}

void CSenderThread::Complete(MIDISysexSendRequest* request) {
  request->complete.store(1, std::memory_order_release);
  if (request->completionProc) {
    request->completionProc(request);
  }
}

void CSenderThread::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
    if (m_stop) {
      break;
    }
    MIDISysexSendRequest* request = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    TimePoint done = std::chrono::steady_clock::now();
    // A refused send still completes: the request is finished either way, and
    // its owner frees it in the completion.
    (void)m_destination.Send(request->data, request->bytesToSend, &done);
    lock.lock();
    // A paced transport is done only when the last byte has left; closing
    // the port cuts the wait short.
    m_wake.wait_until(lock, done, [this] { return m_stop; });
    lock.unlock();
    Complete(request);
    lock.lock();
  }
  std::deque<MIDISysexSendRequest*> unsent;
  unsent.swap(m_queue);
  lock.unlock();
  for (MIDISysexSendRequest* request : unsent) {
    Complete(request);
  }
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
