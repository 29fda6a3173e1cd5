#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ivra/midi/AlsaSequencer.h"
#include "ivra/midi/Transport.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// The ALSA sequencer: one sequencer client of ours (CAlsaSequencer), named
// as the service's client name says ("-2" when a client of that name is
// there already). An open reads the ports and connects to the address of the
// port of that name in that same reading, after checking that the same port
// is still there; the announce port tells the listener of changes. A
// sequencer that exists but refuses us (the user is not in the audio group)
// still makes a transport: it lists nothing and every open says why, rather
// than another transport taking its place without a word.
class CAlsaTransport : public ITransport {
public:
  // Null only when an auto choice is to look for JACK instead.
  static std::unique_ptr<CAlsaTransport> Create(const std::string& clientName);
  ~CAlsaTransport() override;

  void ListSources(std::vector<std::string>* names) override;
  void ListDestinations(std::vector<std::string>* names) override;
  MIDIStatus OpenSource(const std::string& name, const std::string& clientName,
                        const std::string& portName, IPacketSink& sink,
                        std::unique_ptr<ISourceConnection>* connection,
                        std::string* error) override;
  MIDIStatus OpenDestination(const std::string& name, const std::string& clientName,
                             const std::string& portName,
                             std::unique_ptr<IDestinationConnection>* connection,
                             std::string* error) override;
  void SetPortListener(IPortListener* listener) override;
  EMIDIApi GetApi() const override { return EMIDIApi::kAlsa; }
  std::string GetSequencerProblem() const override;

  // Our client's name on the sequencer; empty for a sequencer that refuses us.
  std::string GetAlsaClientName() const { return m_alsa ? m_alsa->GetName() : std::string(); }

private:
  CAlsaTransport(std::unique_ptr<CAlsaSequencer> alsa, int alsaError);
  // The display names of the ports; called with m_mutex held.
  void List(bool sources, std::vector<std::string>* names);
  // The listing's entry of that display name, read now; the status and
  // *error for none.
  MIDIStatus FindAlsa(bool source, const std::string& name, CAlsaListing::SEntry* entry,
                      std::string* error);
  // Hands a change the sequencer's thread read to the listener.
  void OnAlsaChange(const SAlsaPortChange& change);

  std::atomic<IPortListener*> m_listener{nullptr};
  std::mutex m_mutex;
  // Our sequencer client, or the error of a sequencer that refuses us (then
  // no client).
  std::unique_ptr<CAlsaSequencer> m_alsa;
  int m_alsaError = 0;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
