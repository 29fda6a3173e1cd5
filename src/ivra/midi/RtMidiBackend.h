#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ivra/midi/MIDIBackend.h"

class RtMidiIn;
class RtMidiOut;

namespace Ivra {
namespace MIDI {
namespace Service {

// The ALSA sequencer or a JACK server, through RtMidi. RtMidi is set up so that
// it neither throws nor prints after construction: every RtMidi object gets an
// error callback at once, and the transport is probed quietly before any RtMidi
// object is made for it, because RtMidi's constructors complain on the console
// (JACK) or throw (ALSA) when the service is missing.
class CRtMidiBackend : public IBackend {
public:
  // Null when the transport cannot be used now. api is kAlsa or kJack.
  static std::unique_ptr<CRtMidiBackend> Create(EMIDIApi api);
  // True when the ALSA sequencer opens, or a JACK server answers; prints nothing.
  static bool IsUsable(EMIDIApi api);

  ~CRtMidiBackend() override;

  uint32_t GetSourceCount() override;
  uint32_t GetDestinationCount() override;
  bool GetSourceName(uint32_t index, std::string* name) override;
  bool GetDestinationName(uint32_t index, std::string* name) override;
  MIDIStatus OpenSource(uint32_t index, const std::string& clientName, const std::string& portName,
                        IPacketSink& sink, std::unique_ptr<ISourceConnection>* connection) override;
  MIDIStatus OpenDestination(uint32_t index, const std::string& clientName,
                             const std::string& portName,
                             std::unique_ptr<IDestinationConnection>* connection) override;

  EMIDIApi GetApi() const { return m_api; }

  // ALSA lists "client:port 128:0"; the numbers change with every replug, so
  // they are dropped to keep a stored choice valid. JACK names stand as they are.
  static std::string DisplayName(EMIDIApi api, const std::string& rtMidiName);

private:
  CRtMidiBackend(EMIDIApi api, std::unique_ptr<RtMidiIn> lister, std::unique_ptr<RtMidiOut> listerOut);

  EMIDIApi m_api;
  std::mutex m_mutex;  // guards the listers
  std::unique_ptr<RtMidiIn> m_listerIn;
  std::unique_ptr<RtMidiOut> m_listerOut;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
