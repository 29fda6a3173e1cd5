/*
 * Passes messages from a pushing thread to a sink that runs on the relay's own thread, through a
 * byte ring of headers each followed by its data. Push only copies and posts a semaphore, or drops
 * the message when there is no room, so it does not wait for the sink. Head and tail count bytes
 * without being wrapped to the ring; one thread may push, since the head is advanced without a
 * compare.
 */
#include "ivra/midi/PacketRelay.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// The mask in Write and Read needs a power of two. 100 gives 128, and anything up to 64 gives 64.
size_t RoundUpToPowerOfTwo(size_t value) {
  size_t result = 64;
  while (result < value) {
    result <<= 1;
  }
  return result;
}

}  // namespace

uint64_t NowNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

CPacketRelay::CPacketRelay(IPacketSink& sink, size_t capacity)
    : m_sink(sink), m_ring(RoundUpToPowerOfTwo(capacity)), m_mask(m_ring.size() - 1) {
  sem_init(&m_ready, 0, 0);
  m_message.reserve(1024);
  // Started last, because Run uses the semaphore and the message buffer at once.
  m_thread = std::thread([this] { Run(); });
}

CPacketRelay::~CPacketRelay() {
  Stop();
  sem_destroy(&m_ready);
}

void CPacketRelay::Write(size_t at, const void* from, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(from);
  const size_t start = at & m_mask;
  // In a ring of 64, 10 bytes at 60 go as 4 at the end and 6 at the start.
  const size_t first = std::min(length, m_ring.size() - start);
  std::memcpy(&m_ring[start], bytes, first);
  if (first < length) {
    std::memcpy(&m_ring[0], bytes + first, length - first);
  }
}

void CPacketRelay::Read(size_t at, void* to, size_t length) const {
  auto* bytes = static_cast<uint8_t*>(to);
  const size_t start = at & m_mask;
  const size_t first = std::min(length, m_ring.size() - start);
  std::memcpy(bytes, &m_ring[start], first);
  if (first < length) {
    std::memcpy(bytes + first, &m_ring[0], length - first);
  }
}

bool CPacketRelay::Push(const uint8_t* data, size_t length, uint64_t timeStamp) {
  const size_t head = m_head.load(std::memory_order_relaxed);
  const size_t tail = m_tail.load(std::memory_order_acquire);
  const size_t needed = sizeof(SHeader) + length;
  // Head minus tail is the number of bytes in use, right even after the counters overflow. A
  // message is stored whole or not at all.
  if (length > UINT32_MAX || needed > m_ring.size() - (head - tail)) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const SHeader header{timeStamp, static_cast<uint32_t>(length)};
  Write(head, &header, sizeof header);
  if (length > 0) {
    Write(head + sizeof header, data, length);
  }
  // Published after the bytes are written, so the reader that acquires this head sees all of them.
  m_head.store(head + needed, std::memory_order_release);
  sem_post(&m_ready);
  return true;
}

void CPacketRelay::Stop() {
  if (!m_thread.joinable()) {
    return;
  }
  m_stop.store(true, std::memory_order_release);
  sem_post(&m_ready);
  m_thread.join();
}

void CPacketRelay::Run() {
  for (;;) {
    while (sem_wait(&m_ready) != 0 && errno == EINTR) {
    }
    // Checked before the ring, so messages still waiting when Stop is called are not delivered.
    if (m_stop.load(std::memory_order_acquire)) {
      return;
    }
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    if (m_head.load(std::memory_order_acquire) == tail) {
      continue;
    }
    SHeader header;
    Read(tail, &header, sizeof header);
    m_message.resize(header.length);
    if (header.length > 0) {
      Read(tail + sizeof header, m_message.data(), header.length);
    }
    // The copy is ours now: give the room back before the sink runs.
    m_tail.store(tail + sizeof header + header.length, std::memory_order_release);
    const MIDIPacket packet{header.timeStamp, header.length, m_message.data()};
    const MIDIPacketList list{1, &packet};
    m_sink.Sink_OnPackets(list);
  }
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
