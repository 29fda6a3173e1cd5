/*
 * Offers one emulated drum as a MIDI device with a source and a destination of the same name.
 * Bytes sent to a destination go straight into the drum; what the drum sends comes back through
 * Drum_OnSend, which cuts it into packets for the sinks of all open sources. Connections hold
 * references into the backend, so they must be gone before it is.
 */
#include "emulator/BuiltinBackend.h"

#include <algorithm>

#include "emulator/BuiltinDevice.h"
#include "ivra/midi/PacketRelay.h"

namespace Emulator {

using Ivra::MIDI::kMIDIStatusNoEndpoint;
using Ivra::MIDI::kMIDIStatusOK;
using Ivra::MIDI::MIDIPacket;
using Ivra::MIDI::MIDIPacketList;
using Ivra::MIDI::MIDIStatus;
using Ivra::MIDI::Service::IDestinationConnection;
using Ivra::MIDI::Service::IPacketSink;
using Ivra::MIDI::Service::ISourceConnection;
using Ivra::MIDI::Service::TimePoint;

const char* const kBuiltinDeviceName = "Tamvex Emulator";

// Its lifetime is the sink's registration: OpenSource lists the sink, and the destructor takes it
// off.
class CBuiltinBackend::CSource : public ISourceConnection {
public:
  CSource(CBuiltinBackend& backend, IPacketSink& sink) : m_backend(backend), m_sink(sink) {}
  ~CSource() override { m_backend.Disconnect(&m_sink); }

private:
  CBuiltinBackend& m_backend;
  IPacketSink& m_sink;
};

class CBuiltinBackend::CDestination : public IDestinationConnection {
public:
  explicit CDestination(CDrum& drum) : m_drum(drum) {}
  MIDIStatus Send(const uint8_t* data, size_t length, TimePoint* done) override {
    *done = m_drum.Receive(data, length);
    return kMIDIStatusOK;
  }

private:
  CDrum& m_drum;
};

CBuiltinBackend::CBuiltinBackend() {
  m_drum.SetOutput(this);
}

CBuiltinBackend::~CBuiltinBackend() {
  // Done in the destructor's body, while the sink list and mutex that Drum_OnSend uses still
  // exist.
  m_drum.SetOutput(nullptr);
}

void CBuiltinBackend::ListSources(std::vector<std::string>* names) {
  *names = {kBuiltinDeviceName};
}

void CBuiltinBackend::ListDestinations(std::vector<std::string>* names) {
  *names = {kBuiltinDeviceName};
}

MIDIStatus CBuiltinBackend::OpenSource(const std::string& name, const std::string&,
                                       const std::string&, IPacketSink& sink,
                                       std::unique_ptr<ISourceConnection>* connection,
                                       std::string*) {
  if (name != kBuiltinDeviceName) {
    return kMIDIStatusNoEndpoint;
  }
  {
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sinks.push_back(&sink);
  }
  *connection = std::make_unique<CSource>(*this, sink);
  return kMIDIStatusOK;
}

MIDIStatus CBuiltinBackend::OpenDestination(const std::string& name, const std::string&,
                                            const std::string&,
                                            std::unique_ptr<IDestinationConnection>* connection,
                                            std::string*) {
  if (name != kBuiltinDeviceName) {
    return kMIDIStatusNoEndpoint;
  }
  *connection = std::make_unique<CDestination>(m_drum);
  return kMIDIStatusOK;
}

void CBuiltinBackend::Disconnect(IPacketSink* sink) {
  // Drum_OnSend holds this mutex while it delivers, so this waits for a running delivery, and the
  // sink gets no packets once it returns.
  std::lock_guard<std::mutex> lock(m_sinkMutex);
  m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void CBuiltinBackend::Drum_OnSend(const uint8_t* data, size_t length) {
  const size_t size = m_drum.GetSettings().packetSize;
  // A packetSize of 0 sends the message whole. Otherwise 10 bytes at size 4 become packets of 4, 4
  // and 2.
  const size_t step = size == 0 ? std::max<size_t>(length, 1) : size;
  const uint64_t now = Ivra::MIDI::Service::NowNanoseconds();
  m_packets.clear();
  for (size_t at = 0; at < length; at += step) {
    // Packets point into data without copying it, so they are good only during this call.
    m_packets.push_back({now, static_cast<uint32_t>(std::min(step, length - at)), data + at});
  }
  const MIDIPacketList list{static_cast<uint32_t>(m_packets.size()), m_packets.data()};
  // Held through the whole loop: a sink must not close its source from within Sink_OnPackets, as
  // Disconnect needs the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(m_sinkMutex);
  for (IPacketSink* sink : m_sinks) {
    sink->Sink_OnPackets(list);
  }
}

}  // namespace Emulator
