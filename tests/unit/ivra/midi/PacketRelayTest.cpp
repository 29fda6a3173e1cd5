#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ivra/midi/PacketRelay.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

class CCollector : public Ivra::MIDI::Service::IPacketSink {
public:
  void Sink_OnPackets(const Ivra::MIDI::MIDIPacketList& list) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_entered;
    m_arrived.notify_all();
    m_open.wait(lock, [this] { return !m_held; });
    for (uint32_t i = 0; i < list.numPackets; ++i) {
      const auto& packet = list.packet[i];
      m_messages.emplace_back(packet.data, packet.data + packet.length);
      m_stamps.push_back(packet.timeStamp);
    }
    m_arrived.notify_all();
  }

  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, 5s, [&] { return m_messages.size() >= count; });
  }
  // Until the relay thread has come into the sink count times (and, while
  // held, stands there).
  bool WaitForEntries(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, 5s, [&] { return m_entered >= count; });
  }
  // While held, the relay thread stands still in the sink.
  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_held = held;
    }
    m_open.notify_all();
  }

  std::vector<Bytes> m_messages;
  std::vector<uint64_t> m_stamps;

private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::condition_variable m_open;
  bool m_held = false;
  size_t m_entered = 0;
};

TEST(CPacketRelay, CarriesMessagesInOrderAcrossTheRingsEnd) {
  CCollector collector;
  Ivra::MIDI::Service::CPacketRelay relay(collector, 256);
  std::vector<Bytes> sent;
  for (size_t i = 0; i < 200; ++i) {
    Bytes message(1 + (i * 37) % 90);
    for (size_t j = 0; j < message.size(); ++j) {
      message[j] = static_cast<uint8_t>(i + j);
    }
    // Wait for room instead of losing messages: the ring is small on purpose.
    while (!relay.Push(message.data(), message.size(), i)) {
      std::this_thread::sleep_for(100us);
    }
    sent.push_back(message);
  }
  ASSERT_TRUE(collector.WaitFor(sent.size()));
  relay.Stop();
  EXPECT_EQ(sent, collector.m_messages);
  for (size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(i, collector.m_stamps[i]);
  }
}

TEST(CPacketRelay, FullRingDropsAndCounts) {
  CCollector collector;
  collector.Hold(true);
  Ivra::MIDI::Service::CPacketRelay relay(collector, 256);
  const Bytes message(100, 0x42);
  ASSERT_TRUE(relay.Push(message.data(), message.size(), 1));
  // The first is in the sink (held), its room given back; two more fit, the
  // fourth does not.
  ASSERT_TRUE(collector.WaitForEntries(1));
  EXPECT_TRUE(relay.Push(message.data(), message.size(), 2));
  EXPECT_TRUE(relay.Push(message.data(), message.size(), 3));
  EXPECT_FALSE(relay.Push(message.data(), message.size(), 4));
  EXPECT_EQ(1u, relay.GetDropCount());
  const Bytes huge(300, 0x01);
  EXPECT_FALSE(relay.Push(huge.data(), huge.size(), 5)) << "never fits";
  collector.Hold(false);
  ASSERT_TRUE(collector.WaitFor(3));
  relay.Stop();
  EXPECT_EQ(3u, collector.m_messages.size());
}

}  // namespace
