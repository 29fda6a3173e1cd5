#pragma once

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ivra/midi/PacketRelay.h"

namespace TamvexTest {

// Another JACK client beside the system under test, with both ports: what
// the system sends arrives at its "in" port, what the test sends leaves from
// its "out" port. One client for both, so that it comes and goes as one (see
// ivra/midi/JackClient.h). Link PkgConfig::JACK.
class CJackPeer final : private Ivra::MIDI::Service::IPacketSink {
public:
  using Bytes = std::vector<unsigned char>;

  // The client gets exactly this name; IsOk() tells whether it is there.
  explicit CJackPeer(const std::string& name);
  ~CJackPeer();
  CJackPeer(const CJackPeer&) = delete;
  CJackPeer& operator=(const CJackPeer&) = delete;

  bool IsOk() const { return m_client != nullptr; }
  const std::string& InName() const { return m_inName; }
  const std::string& OutName() const { return m_outName; }

  // Renames the "out" port (its short name); false when the server refuses.
  bool RenameOut(const std::string& shortName);

  // Connects (or disconnects) the peer's own "out" to its "in": a change of
  // the graph that involves no other client; false when refused.
  bool LinkToItself(bool linked);

  // Takes the client out of the graph (its ports stay registered), as a
  // program does that saves its state before it closes or changes its
  // settings, and brings it back; false when the server refuses.
  bool LeaveGraph();
  bool JoinGraph();

  // One whole message, out in the next period.
  void Send(const Bytes& bytes);
  // Forgets what has come in so far.
  void Clear();
  // What has come in, one entry per JACK event, once there are count of them
  // or the limit has passed.
  std::vector<Bytes> WaitFor(size_t count,
                             std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
  void Sink_OnPackets(const Ivra::MIDI::MIDIPacketList& list) override;
  static int OnProcess(uint32_t frames, void* self);

  Ivra::MIDI::Service::CPacketRelay m_relay;
  jack_ringbuffer_t* m_ring;
  jack_client_t* m_client = nullptr;
  jack_port_t* m_in = nullptr;
  jack_port_t* m_out = nullptr;
  std::string m_inName;
  std::string m_outName;
  std::mutex m_sendMutex;  // one writer at a time into the ring
  std::mutex m_mutex;      // guards what has come in
  std::condition_variable m_arrived;
  std::vector<Bytes> m_received;
};

}  // namespace TamvexTest
