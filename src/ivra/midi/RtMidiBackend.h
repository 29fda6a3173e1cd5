#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ivra/midi/MIDIBackend.h"

class RtMidi;
class RtMidiIn;
class RtMidiOut;
struct _jack_client;

namespace Ivra {
namespace MIDI {
namespace Service {

// The ALSA sequencer or a JACK server, through RtMidi (and libjack for making
// JACK connections by name). RtMidi is set up so that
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

  // With an error callback set, RtMidi reports through it instead of
  // throwing or printing. ALSA may call it on its input thread, hence the
  // atomic.
  struct SErrorRecord {
    std::atomic<bool> failed{false};
  };

  // ALSA lists "client:port 128:0"; the numbers change with every replug, so
  // they are dropped to keep a stored choice valid. JACK names stand as they are.
  static std::string DisplayName(EMIDIApi api, const std::string& rtMidiName);

private:
  CRtMidiBackend(EMIDIApi api, std::unique_ptr<RtMidiIn> listerIn,
                 std::unique_ptr<RtMidiOut> listerOut, _jack_client* jack);
  // Returns once a connection just made carries data.
  void Settle() const;
  void List(bool sources, std::vector<std::string>* names);
  bool Listed(const std::vector<std::string>& names, uint32_t index, std::string* full);
  bool IsOwnPort(const std::string& name) const;
  std::string OwnClientName(const std::string& clientName);
  bool Connect(const std::string& from, const std::string& to) const;
  // Opens midi's port and connects it to the port of that full name.
  MIDIStatus OpenPort(RtMidi& midi, const SErrorRecord& error, const std::string& full,
                      const std::string& client, const std::string& portName, bool source);

  EMIDIApi m_api;
  std::mutex m_mutex;  // guards the listers and the listings
  // ALSA only: RtMidi objects that list the ports.
  std::unique_ptr<RtMidiIn> m_listerIn;
  std::unique_ptr<RtMidiOut> m_listerOut;
  // The full RtMidi names as the last count listed them; an index means
  // the same port from that count until the next.
  std::vector<std::string> m_sources;
  std::vector<std::string> m_destinations;
  // JACK only: an inactive client without ports that lists the ports,
  // makes the connections and knows the cycle's length.
  _jack_client* m_jack;
  // Our JACK clients are "<name>#<pid>.<n>"; their ports are not listed.
  const std::string m_ownTag;
  unsigned m_ownCount = 0;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
