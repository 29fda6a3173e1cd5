#pragma once

#include <mutex>
#include <vector>

#include "emulator/Drum.h"
#include "ivra/midi/MIDIBackend.h"

namespace Emulator {

// The emulated drum as one source and one destination of the MIDI service,
// both named "Tamvex Emulator" (kBuiltinDeviceName). What the computer sends
// reaches the drum from the service's sender thread; the drum's replies arrive
// on the drum's own thread, as from a cable. The service lists it once it is
// handed over (Ivra::MIDI::Service::SetBuiltinBackend).
class CBuiltinBackend : public Ivra::MIDI::Service::IBackend, private CDrum::IOutput {
public:
  CBuiltinBackend();
  ~CBuiltinBackend() override;

  CDrum& GetDrum() { return m_drum; }

  void ListSources(std::vector<std::string>* names) override;
  void ListDestinations(std::vector<std::string>* names) override;
  Ivra::MIDI::MIDIStatus OpenSource(
      const std::string& name, const std::string& clientName, const std::string& portName,
      Ivra::MIDI::Service::IPacketSink& sink,
      std::unique_ptr<Ivra::MIDI::Service::ISourceConnection>* connection,
      std::string* error) override;
  Ivra::MIDI::MIDIStatus OpenDestination(
      const std::string& name, const std::string& clientName, const std::string& portName,
      std::unique_ptr<Ivra::MIDI::Service::IDestinationConnection>* connection,
      std::string* error) override;

private:
  class CSource;
  class CDestination;

  // Called on the drum's thread: cuts the message into packets when the drum
  // is set so, and hands them to every connected source.
  void Drum_OnSend(const uint8_t* data, size_t length) override;
  void Disconnect(Ivra::MIDI::Service::IPacketSink* sink);

  std::mutex m_sinkMutex;  // held while packets are delivered
  std::vector<Ivra::MIDI::Service::IPacketSink*> m_sinks;
  std::vector<Ivra::MIDI::MIDIPacket> m_packets;  // the drum thread's packet list
  // Last, so that its thread has stopped before anything else goes.
  CDrum m_drum;
};

}  // namespace Emulator
