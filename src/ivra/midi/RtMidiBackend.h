#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ivra/midi/AlsaError.h"
#include "ivra/midi/AlsaListing.h"
#include "ivra/midi/AlsaSequencer.h"
#include "ivra/midi/MIDIBackend.h"

struct _jack_client;

namespace Ivra {
namespace MIDI {
namespace Service {

// The ALSA sequencer or a JACK server, through their own libraries (alsa-lib,
// libjack), each probed quietly before anything is made for it, so that a
// missing service prints nothing.
//
// ALSA: one sequencer client of ours (CAlsaSequencer). A count reads the
// ports; an index means the port of that count's listing, and a connection
// is made to the address read in that listing, after checking that the same
// port is still there. A sequencer that exists but refuses us (the user is
// not in the audio group) still makes a transport: it lists nothing, and
// every open says why, rather than another transport taking its place
// without a word.
//
// JACK: RtMidi would make a JACK client per port, and every client that
// comes or goes is a notification to every other one; closing a client
// while such a notification is being handled is what libjack does not
// survive (JackClient.h). So the process has two JACK clients of its own,
// made with the transport and closed with it: one whose ports send and one
// whose ports receive ("<program>-out:out", "<program>-in:in"), so that the
// server can run the sending one before the drum and the receiving one after
// it in the same period (one client with both would close a loop that the
// server cuts, a period later one way round). A connection is a port of
// one of them, registered and unregistered.
class CRtMidiBackend : public IBackend {
public:
  // Null when the transport cannot be used now. api is kAlsa or kJack, or
  // kAuto for ChooseAutoMIDIApi's choice.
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

  // Why the last open failed, naming the port (AlsaOpenFailure); empty after
  // one that worked. ALSA only for now.
  std::string GetOpenFailure();

  // ALSA: from now on, hands every change of the listing to onChange, on the
  // sequencer's thread (AlsaSequencer.h); an empty function stops it.
  // Nothing to watch (false) on JACK or a refusing sequencer.
  bool WatchAlsa(CAlsaSequencer::FChange onChange);

  // ALSA lists "client:port 128:0"; the numbers change with every replug, so
  // they are dropped to keep a stored choice valid. JACK names stand as they are.
  static std::string DisplayName(EMIDIApi api, const std::string& rtMidiName);

private:
  class CJackSource;
  class CJackDestination;
  // JACK only: a client of ours, its name as the server gave it, and the
  // state of its real-time thread: the cycle count is odd while the thread
  // is inside a period, and stops once the server has dropped the client.
  struct SJackClient {
    _jack_client* client = nullptr;
    std::string name;
    std::atomic<uint64_t> cycle{0};
    std::atomic<bool> shutDown{false};
  };
  // As many JACK ports of each direction as the process may have open at once.
  static constexpr size_t kJackPorts = 16;

  CRtMidiBackend(EMIDIApi api, std::unique_ptr<CAlsaSequencer> alsa, int alsaError);
  // Opens and starts one of the two JACK clients; false when the server
  // refuses.
  bool OpenJackClient(SJackClient& side, const std::string& name, int (*process)(uint32_t, void*));
  // Returns once a connection just made carries data.
  void Settle() const;
  void List(bool sources, std::vector<std::string>* names);
  bool Listed(const std::vector<std::string>& names, uint32_t index, std::string* full);
  bool IsOwnPort(const std::string& name) const;
  bool Connect(const std::string& from, const std::string& to) const;
  // ALSA: the entry at index of the last count's listing, or why there is
  // none (a negative errno).
  int AlsaEntry(bool source, uint32_t index, CAlsaListing::SEntry* entry);
  // ALSA: the status for an open's result, keeping the text of a failure.
  MIDIStatus AlsaOpened(bool source, const std::string& name, EAlsaStep step, int result);
  // JACK: registers a port ("in", "in-2", ...) of the client of that side in
  // a free slot of its real-time thread's table and connects it to the port
  // of that full name.
  template <typename TConnection>
  MIDIStatus OpenJackPort(SJackClient& side,
                          std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                          std::unique_ptr<TConnection> connection, const std::string& full,
                          bool source, std::unique_ptr<TConnection>* opened);
  // Takes a connection out of the real-time thread's table; when it returns,
  // that thread does not use it any more.
  template <typename TConnection>
  void Detach(SJackClient& side, std::array<std::atomic<TConnection*>, kJackPorts>& slots,
              TConnection* connection);
  // Called on JACK's real-time threads, once per period.
  static int OnJackSend(uint32_t frames, void* self);
  static int OnJackReceive(uint32_t frames, void* self);
  // Called on a thread of JACK's when the server drops the client.
  static void OnJackShutdown(void* side);

  EMIDIApi m_api;
  std::mutex m_mutex;  // guards the listings, the port names and the open failure
  // ALSA only: our sequencer client, or the error of a sequencer that
  // refuses us (then no client).
  std::unique_ptr<CAlsaSequencer> m_alsa;
  int m_alsaError = 0;
  // ALSA: the listing of the last count; an index means its entry until the next.
  CAlsaListing m_alsaListing;
  std::string m_openFailure;
  // JACK: the full names as the last count listed them; an index means the
  // same port from that count until the next.
  std::vector<std::string> m_sources;
  std::vector<std::string> m_destinations;
  // The sending client also lists the ports and makes the connections.
  SJackClient m_jackOut;
  SJackClient m_jackIn;
  // What the real-time threads serve; each reads a slot once per period.
  std::array<std::atomic<CJackSource*>, kJackPorts> m_jackSources{};
  std::array<std::atomic<CJackDestination*>, kJackPorts> m_jackDestinations{};
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
