#pragma once

#include <mutex>
#include <vector>

#include "emulator/Drum.h"
#include "ivra/midi/MIDIBackend.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// The emulated drum as one source and one destination, both named "Tamvex
// Emulator". What the computer sends reaches the drum from the service's sender
// thread; the drum's replies arrive on the drum's own thread, as from a cable.
class CBuiltinBackend : public IBackend, private Emulator::CDrum::IOutput {
public:
  CBuiltinBackend();
  ~CBuiltinBackend() override;

  Emulator::CDrum& GetDrum() { return m_drum; }

  uint32_t GetSourceCount() override { return 1; }
  uint32_t GetDestinationCount() override { return 1; }
  bool GetSourceName(uint32_t index, std::string* name) override;
  bool GetDestinationName(uint32_t index, std::string* name) override;
  MIDIStatus OpenSource(uint32_t index, const std::string& clientName, const std::string& portName,
                        IPacketSink& sink, std::unique_ptr<ISourceConnection>* connection) override;
  MIDIStatus OpenDestination(uint32_t index, const std::string& clientName,
                             const std::string& portName,
                             std::unique_ptr<IDestinationConnection>* connection) override;

private:
  class CSource;
  class CDestination;

  // Called on the drum's thread: cuts the message into packets when the drum
  // is set so, and hands them to every connected source.
  void Drum_OnSend(const uint8_t* data, size_t length) override;
  void Disconnect(IPacketSink* sink);

  std::mutex m_sinkMutex;  // held while packets are delivered
  std::vector<IPacketSink*> m_sinks;
  std::vector<MIDIPacket> m_packets;  // the drum thread's packet list
  // Last, so that its thread has stopped before anything else goes.
  Emulator::CDrum m_drum;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
