#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ivra/midi/Transport.h"

struct _jack_client;
struct _jack_port;

namespace Ivra {
namespace MIDI {
namespace Service {

// A JACK server, through libjack. A client per port would make every
// connection a client that comes and goes, which is a notification to every
// other client; closing a client while such a notification is being handled
// is what libjack does not survive (JackClient.h). So the process has one
// JACK client of its own, made with the transport and closed with it, named
// as the service's client name says (the server adds a suffix when the name
// is taken), with a port "in" and a port "out" ("in-2", ... while more
// connections are open). A connection takes a free port of it and gives it
// back, kept registered, when it closes (m_jackInputs). The graph the drum
// and we make is a loop, which the server cuts: a reply may come one period
// later than through two clients.
class CJackTransport : public ITransport {
public:
  // Null when no JACK server runs. clientName is what other programs see us
  // by.
  static std::unique_ptr<CJackTransport> Create(const std::string& clientName);
  // True when a JACK server answers; prints nothing.
  static bool IsServerThere();

  ~CJackTransport() override;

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

  // What the server has changed in the graph so far shows in a listing
  // once two periods of ours have begun from now (a port of a client that
  // closes is told as gone when the client leaves the graph, and leaves the
  // listings only after the next switch of the graph, as the close reaches
  // the server). MarkGraph is now, GraphSettled whether the mark has been
  // passed, or the server has dropped us.
  uint64_t MarkGraph() const override;
  bool GraphSettled(uint64_t mark) const override;
  // Returns once the graph has settled since now, or after a moment when
  // the server has stopped, or at the deadline.
  void AwaitGraph(std::chrono::steady_clock::time_point deadline) const;

  // Our client's name as the server gave it.
  std::string GetJackClientName() const { return m_jack.name; }

  EMIDIApi GetApi() const override { return EMIDIApi::kJack; }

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
  // JACK only: a port of our client, and whether a connection has it now.
  struct SJackPort {
    _jack_port* port = nullptr;
    bool taken = false;
  };

  CJackTransport();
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
  // JACK: takes a free port of our client ("in", "in-2", ...; registered
  // when none is free), puts it in a free slot of the real-time thread's
  // table and connects it to the port of that full name.
  template <typename TConnection>
  MIDIStatus OpenJackPort(std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                          std::unique_ptr<TConnection> connection, const std::string& full,
                          bool source, std::unique_ptr<TConnection>* opened, std::string* error);
  // Takes a connection out of the real-time thread's table; when it returns,
  // that thread does not use it any more.
  template <typename TConnection>
  void Detach(std::array<std::atomic<TConnection*>, kJackPorts>& slots, TConnection* connection);
  // JACK: the first port of ours of that direction no connection has, or a
  // new one; null when the server refuses. Called with m_mutex held.
  _jack_port* TakeJackPort(bool source);
  // JACK: a connection gives its port back, with every connection of it
  // dropped. The port stays registered for the next one.
  void ReturnJackPort(_jack_port* port, bool source);
  // JACK: marks a port of ours free. Called with m_mutex held.
  void FreeJackPort(_jack_port* port, bool source);
  // JACK: an output port goes into (or out of) the real-time thread's table
  // of ports to keep empty. Called with m_mutex held.
  void ReturnIdleOutput(_jack_port* port);
  void TakeIdleOutput(_jack_port* port);
  // Called on JACK's real-time thread, once per period.
  static int OnJackProcess(uint32_t frames, void* self);
  // Called on a thread of JACK's when the server drops the client.
  static void OnJackShutdown(void* self);
  // Called on JACK's notification thread when any port comes, goes or is
  // renamed.
  static void OnJackRegistration(uint32_t port, int registered, void* self);
  static void OnJackRename(uint32_t port, const char* oldName, const char* newName, void* self);
  // Called on JACK's notification thread when any client comes or goes.
  static void OnJackClient(const char* name, int registered, void* self);

  std::atomic<IPortListener*> m_listener{nullptr};
  std::mutex m_mutex;  // guards the port names
  // JACK: ports that came or went, as the server told us, and its signal.
  // A lock of its own: JACK's notification thread takes it.
  std::mutex m_registrationMutex;
  uint64_t m_registrations = 0;
  std::condition_variable m_registered;
  // Other clients' ports the server last told us of as gone that it may
  // still list (guarded by m_registrationMutex): jackd tells a client's
  // ports as gone when the client leaves the graph, and lists them until
  // the client has closed, which may come a period or more later or never;
  // nothing can be connected to them meanwhile.
  std::set<std::string> m_jackLeft;
  // JACK only: our client, which also lists the ports and makes the
  // connections.
  SJackClient m_jack;
  // Our client's ports, in the order of their names (guarded by m_mutex).
  // libjack 1.9 walks a client's list of ports on its notification thread
  // without a lock (whenever the server has the latencies worked out again,
  // which any change of the graph brings), while registering and
  // unregistering change that list on the caller's thread: so the list
  // changes only while nothing can walk it. The first pair is registered
  // before the client is activated, and no port is unregistered before the
  // client closes; a connection that closes leaves its port for the next.
  std::vector<SJackPort> m_jackInputs;
  std::vector<SJackPort> m_jackOutputs;
  // What the real-time thread serves; it reads each slot once per period.
  std::array<std::atomic<CJackSource*>, kJackPorts> m_jackSources{};
  std::array<std::atomic<CJackDestination*>, kJackPorts> m_jackDestinations{};
  // Output ports no connection has: their buffers are emptied each period,
  // so that what the last connection sent is not sent again.
  std::array<std::atomic<_jack_port*>, kJackPorts> m_jackIdleOutputs{};
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
