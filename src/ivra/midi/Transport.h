#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ivra/midi/MIDIBackend.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// A MIDI service of the system under the service layer: the ALSA sequencer
// (CAlsaTransport) or a JACK server (CJackTransport), each through its own
// library (alsa-lib, libjack) and probed quietly before anything is made for
// it, so that a missing service prints nothing.
class ITransport : public IBackend {
public:
  // Null when the transport cannot be used now: api is kAlsa or kJack, and
  // the ALSA sequencer is absent or no JACK server runs. clientName is what
  // other programs see us by.
  static std::unique_ptr<ITransport> Create(EMIDIApi api, const std::string& clientName);
  // True when the ALSA sequencer opens, or a JACK server answers; prints nothing.
  static bool IsUsable(EMIDIApi api);

  // Older listings showed ALSA ports as "client:port 128:0" and the numbers
  // were dropped; the stored choices hold such names (CAlsaListing makes
  // them the same). JACK names stand as they are.
  static std::string DisplayName(EMIDIApi api, const std::string& listedName);

  virtual EMIDIApi GetApi() const = 0;

  // Why the service lists nothing of its own although it is there, in the
  // words a failed open of a port gives ("permission denied on the ALSA
  // sequencer (...)"); empty while it lists.
  virtual std::string GetSequencerProblem() const { return std::string(); }

  // What the server has changed in the graph so far shows in a listing once
  // the mark taken now is passed (JACK: two periods of ours have begun, or
  // the server has dropped us). Other transports: at once.
  virtual uint64_t MarkGraph() const { return 0; }
  virtual bool GraphSettled(uint64_t /*mark*/) const { return true; }
};

// Both libraries print their own complaints (a missing sequencer device, a
// server that does not answer) unless told otherwise; a missing service must
// read as no devices, with nothing on the console. Once per process.
void SilenceMIDILibraries();

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
