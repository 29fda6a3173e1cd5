#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

// The ALSA sequencer through RtMidi, or a JACK server through libjack.
// RtMidi is set up so that it neither throws nor prints after construction:
// every RtMidi object gets an error callback at once, and the transport is
// probed quietly before anything is made for it, because RtMidi's
// constructors complain on the console (JACK) or throw (ALSA) when the
// service is missing.
//
// JACK: RtMidi would make a JACK client per port, and every client that
// comes or goes is a notification to every other one; closing a client
// while such a notification is being handled is what libjack does not
// survive (JackClient.h). So the process has one JACK client of its own,
// made with the transport and closed with it, named as the service's client
// name says (the server adds a suffix when the name is taken), with a port
// "in" and a port "out" ("in-2", ... while more connections are open). A
// connection is a port of it, registered and unregistered. The graph the
// drum and we make is a loop, which the server cuts: a reply may come one
// period later than through two clients.
class CRtMidiBackend : public IBackend {
public:
  // Null when the transport cannot be used now. api is kAlsa or kJack.
  // clientName is what other programs see us by.
  static std::unique_ptr<CRtMidiBackend> Create(EMIDIApi api, const std::string& clientName);
  // True when the ALSA sequencer opens, or a JACK server answers; prints nothing.
  static bool IsUsable(EMIDIApi api);

  ~CRtMidiBackend() override;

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
  void SetPortListener(IPortListener* listener) override { m_listener.store(listener); }

  // JACK: returns once what the server has changed in the graph so far
  // shows in a listing. jackd tells of a port going before the listings
  // lose it: they follow at the start of the next period, so this waits
  // until a period of ours has begun after that one (at most a moment when
  // the server has stopped). Other transports: at once.
  void AwaitGraph() const;

  // JACK only: our client's name as the server gave it; empty otherwise.
  std::string GetJackClientName() const { return m_jack.name; }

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
  class CJackSource;
  class CJackDestination;
  // JACK only: our client, its name as the server gave it, and the state of
  // its real-time thread: the cycle count is odd while the thread is inside
  // a period, and stops once the server has dropped the client.
  struct SJackClient {
    _jack_client* client = nullptr;
    std::string name;
    std::atomic<uint64_t> cycle{0};
    std::atomic<bool> shutDown{false};
  };
  // As many JACK ports of each direction as the process may have open at once.
  static constexpr size_t kJackPorts = 16;

  CRtMidiBackend(EMIDIApi api, std::unique_ptr<RtMidiIn> listerIn,
                 std::unique_ptr<RtMidiOut> listerOut);
  // Opens and starts the JACK client; false when the server refuses.
  bool OpenJackClient(const std::string& name);
  // Returns once a connection just made carries data.
  void Settle() const;
  // The full names of the transport's ports; called with m_mutex held.
  void List(bool sources, std::vector<std::string>* names);
  // The full name of the first port listed now whose display name is name.
  bool Find(bool sources, const std::string& name, std::string* full);
  bool IsOwnPort(const std::string& name) const;
  // Connects two ports by name, trying again within a deadline while the
  // server says it does not know one of them yet; 0 or JACK's last error.
  int Connect(const std::string& from, const std::string& to) const;
  // ALSA: opens midi's port to the port of that full name.
  MIDIStatus OpenAlsaPort(RtMidi& midi, const SErrorRecord& error, const std::string& full,
                          const std::string& portName);
  // JACK: registers a port ("in", "in-2", ...) of our client in a free slot
  // of its real-time thread's table and connects it to the port of that
  // full name.
  template <typename TConnection>
  MIDIStatus OpenJackPort(std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                          std::unique_ptr<TConnection> connection, const std::string& full,
                          bool source, std::unique_ptr<TConnection>* opened, std::string* error);
  // Takes a connection out of the real-time thread's table; when it returns,
  // that thread does not use it any more.
  template <typename TConnection>
  void Detach(std::array<std::atomic<TConnection*>, kJackPorts>& slots, TConnection* connection);
  // Called on JACK's real-time thread, once per period.
  static int OnJackProcess(uint32_t frames, void* self);
  // Called on a thread of JACK's when the server drops the client.
  static void OnJackShutdown(void* self);
  // Called on JACK's notification thread when any port comes, goes or is
  // renamed.
  static void OnJackRegistration(uint32_t port, int registered, void* self);
  static void OnJackRename(uint32_t port, const char* oldName, const char* newName, void* self);

  EMIDIApi m_api;
  std::atomic<IPortListener*> m_listener{nullptr};
  std::mutex m_mutex;  // guards the listers
  // JACK: ports that came or went, as the server told us, and its signal.
  // A lock of its own: JACK's notification thread takes it.
  std::mutex m_registrationMutex;
  uint64_t m_registrations = 0;
  std::condition_variable m_registered;
  // ALSA only: RtMidi objects that list the ports.
  std::unique_ptr<RtMidiIn> m_listerIn;
  std::unique_ptr<RtMidiOut> m_listerOut;
  // JACK only: our client, which also lists the ports and makes the
  // connections.
  SJackClient m_jack;
  // What the real-time thread serves; it reads each slot once per period.
  std::array<std::atomic<CJackSource*>, kJackPorts> m_jackSources{};
  std::array<std::atomic<CJackDestination*>, kJackPorts> m_jackDestinations{};
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
