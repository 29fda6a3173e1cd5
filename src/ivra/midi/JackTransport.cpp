#include "ivra/midi/JackTransport.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ivra/midi/JackClient.h"
#include "ivra/midi/JackEventRing.h"
#include "ivra/midi/PacketRelay.h"
#include "ivra/midi/Timings.h"
#include "ivra/midi/Wait.h"

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// A client name no other client of any process has had: libjack names a
// client's semaphore after the client, and a name that comes back while the
// server still tells others of its last holder can make the next open fail.
std::string FreshJackName(const std::string& base) {
  static std::atomic<unsigned> count{0};
  return base + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

using Clock = std::chrono::steady_clock;

}  // namespace

// JACK: a port of ours that receives.
class CJackTransport::CJackSource : public ISourceConnection {
public:
  CJackSource(CJackTransport& backend, IPacketSink& sink) : m_backend(backend), m_relay(sink) {}
  ~CJackSource() override {
    // Out of the real-time thread's table before the port and the relay go.
    if (m_port) {
      m_backend.Detach(m_backend.m_jackSources, this);
      m_backend.ReturnJackPort(m_port, true);
    }
    m_relay.Stop();
  }

  // Called on JACK's real-time thread: copies every event of the period into
  // the relay; nothing else.
  void Process(jack_nframes_t frames) {
    ForEachJackEvent(
        jack_port_get_buffer(m_port, frames),
        [this](const uint8_t* data, size_t size) { m_relay.Push(data, size, NowNanoseconds()); });
  }

  CJackTransport& m_backend;
  CPacketRelay m_relay;
  jack_port_t* m_port = nullptr;
};

// JACK: a port of ours that sends. Whole messages wait in a ring, each
// behind its length, until the next period takes them.
class CJackTransport::CJackDestination : public IDestinationConnection {
public:
  explicit CJackDestination(CJackTransport& backend) : m_backend(backend), m_ring(kRingBytes) {}
  ~CJackDestination() override {
    if (m_port) {
      m_backend.Detach(m_backend.m_jackDestinations, this);
      m_backend.ReturnJackPort(m_port, false);
    }
  }

  MIDIStatus Send(const uint8_t* data, size_t length, TimePoint* done) override {
    // The main thread (short messages) and the sender thread (System
    // Exclusive) both write; the ring takes one writer at a time.
    std::lock_guard<std::mutex> lock(m_mutex);
    *done = std::chrono::steady_clock::now();
    if (length == 0 || length > kRingBytes || !m_ring.HasRoom(CJackEventRing::Needed(length, 1))) {
      return kMIDIStatusSendFailed;
    }
    m_ring.Put(data, static_cast<uint32_t>(length), false);
    return kMIDIStatusOK;
  }

  // Called on JACK's real-time thread: moves whole messages from the ring
  // into the period's buffer while they fit; the rest waits for the next one.
  void Process(jack_nframes_t frames) { m_ring.Fill(jack_port_get_buffer(m_port, frames)); }

  static constexpr size_t kRingBytes = 1u << 16;

  CJackTransport& m_backend;
  std::mutex m_mutex;
  CJackEventRing m_ring;
  jack_port_t* m_port = nullptr;
};

bool CJackTransport::IsServerThere() {
  jack_status_t status;
  jack_client_t* client =
      jack_client_open(FreshJackName("tamvex-probe").c_str(), JackNoStartServer, &status);
  if (!client) {
    return false;
  }
  CloseJackClient(client);
  return true;
}

std::unique_ptr<CJackTransport> CJackTransport::Create(const std::string& clientName) {
  std::unique_ptr<CJackTransport> transport(new CJackTransport());
  // Opening the client is the probe: without a server it fails quietly.
  if (!transport->OpenJackClient(clientName)) {
    return nullptr;
  }
  return transport;
}

CJackTransport::CJackTransport() = default;

CJackTransport::~CJackTransport() {
  // Every connection has gone before the transport does (the service
  // closes its ports first), so the real-time thread serves nothing now.
  CloseJackClient(m_jack.client);
}

void CJackTransport::SetPortListener(IPortListener* listener) {
  m_listener.store(listener);
}

bool CJackTransport::OpenJackClient(const std::string& name) {
  // Without JackUseExactName the server gives a name with a suffix when
  // another client has this one. A server that is there but refuses us is
  // asked again for a moment (Timings::kOpenDeadline).
  (void)WaitUntil(Clock::now() + Timings::kOpenDeadline, Timings::kOpenStep, [&] {
    jack_status_t status;
    m_jack.client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    return m_jack.client || (status & JackServerFailed);
  });
  if (!m_jack.client) {
    return false;
  }
  m_jack.name = jack_get_client_name(m_jack.client);
  jack_set_process_callback(m_jack.client, &CJackTransport::OnJackProcess, this);
  jack_on_shutdown(m_jack.client, &CJackTransport::OnJackShutdown, this);
  jack_set_port_registration_callback(m_jack.client, &CJackTransport::OnJackRegistration, this);
  jack_set_port_rename_callback(m_jack.client, &CJackTransport::OnJackRename, this);
  jack_set_client_registration_callback(m_jack.client, &CJackTransport::OnJackClient, this);
  {
    // The pair every stream needs, while the client is not active yet (see
    // m_jackInputs); a port refused now is asked for again at the open.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const bool source : {true, false}) {
      if (jack_port_t* port = TakeJackPort(source)) {
        FreeJackPort(port, source);
      }
    }
  }
  return jack_activate(m_jack.client) == 0;
}

// Called on our client's real-time thread, once per period: what waits to
// be sent goes out first, then what came in is taken.
int CJackTransport::OnJackProcess(uint32_t frames, void* self) {
  auto* backend = static_cast<CJackTransport*>(self);
  backend->m_jack.cycle.fetch_add(1);
  // Before the connections' own: a port given to a connection in this
  // period may still be in both tables.
  for (auto& slot : backend->m_jackIdleOutputs) {
    if (jack_port_t* port = slot.load()) {
      jack_midi_clear_buffer(jack_port_get_buffer(port, frames));
    }
  }
  for (auto& slot : backend->m_jackDestinations) {
    if (CJackDestination* destination = slot.load()) {
      destination->Process(frames);
    }
  }
  for (auto& slot : backend->m_jackSources) {
    if (CJackSource* source = slot.load()) {
      source->Process(frames);
    }
  }
  backend->m_jack.cycle.fetch_add(1);
  return 0;
}

// Called on a thread of JACK's: the server has dropped the client, and its
// real-time thread runs no more periods.
void CJackTransport::OnJackShutdown(void* self) {
  static_cast<CJackTransport*>(self)->m_jack.shutDown.store(true);
}

// Called on JACK's notification thread. Only the client's own view of the
// graph is read here (the port's name, type and owner; nothing that asks
// the server): the service lists again on a thread of its own. A port that
// is never listed (ours, or not MIDI) is no change to the listings.
void CJackTransport::OnJackRegistration(uint32_t id, int registered, void* self) {
  auto* backend = static_cast<CJackTransport*>(self);
  jack_client_t* const client = backend->m_jack.client;
  jack_port_t* const port = client ? jack_port_by_id(client, id) : nullptr;
  const char* const name = port ? jack_port_name(port) : nullptr;
  const char* const type = port ? jack_port_type(port) : nullptr;
  // As the listings match the type.
  const bool listed =
      name && type && std::strstr(type, JACK_DEFAULT_MIDI_TYPE) && !jack_port_is_mine(client, port);
  {
    std::lock_guard<std::mutex> lock(backend->m_registrationMutex);
    ++backend->m_registrations;
    // Before the listener hears of it: the listing it reads next agrees.
    if (listed && registered) {
      backend->m_jackLeft.erase(name);
    } else if (listed) {
      backend->m_jackLeft.insert(name);
    }
  }
  backend->m_registered.notify_all();
  IPortListener* listener = backend->m_listener.load();
  if (!listener) {
    return;
  }
  if (!name || !type) {
    listener->Ports_OnChanged();
    return;
  }
  if (listed) {
    listener->Ports_OnPort(name, registered != 0);
  }
}

// Called on JACK's notification thread. jackd tells of a client's ports
// as gone when the client leaves the graph; when it closes later, its ports
// go without a word, and only the client's going is told (after them).
void CJackTransport::OnJackClient(const char*, int registered, void* self) {
  IPortListener* listener = static_cast<CJackTransport*>(self)->m_listener.load();
  if (listener && !registered) {
    listener->Ports_OnChanged();
  }
}

void CJackTransport::OnJackRename(uint32_t, const char* oldName, const char* newName, void* self) {
  IPortListener* listener = static_cast<CJackTransport*>(self)->m_listener.load();
  if (listener && oldName && newName) {
    listener->Ports_OnRenamed(oldName, newName);
  }
}

jack_port_t* CJackTransport::TakeJackPort(bool source) {
  std::vector<SJackPort>& ports = source ? m_jackInputs : m_jackOutputs;
  for (SJackPort& port : ports) {
    if (!port.taken) {
      port.taken = true;
      if (!source) {
        TakeIdleOutput(port.port);
      }
      return port.port;
    }
  }
  // None free: a stream more than are open now. The first name no port of
  // ours has: a second stream open at the same time gets "in-2".
  const char* const base = source ? "in" : "out";
  for (unsigned n = 1; n <= kJackPorts && ports.size() < kJackPorts; ++n) {
    const std::string name = n == 1 ? base : std::string(base) + "-" + std::to_string(n);
    if (jack_port_by_name(m_jack.client, (m_jack.name + ":" + name).c_str())) {
      continue;
    }
    jack_port_t* const port =
        jack_port_register(m_jack.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                           source ? JackPortIsInput : JackPortIsOutput, 0);
    if (port) {
      ports.push_back({port, true});
    }
    return port;
  }
  return nullptr;
}

void CJackTransport::ReturnJackPort(jack_port_t* port, bool source) {
  // What a patchbay connected to it goes too: the next stream starts clean.
  // Given back once our client sees it unconnected: pipewire-jack refuses
  // (ENOENT) a link made again while the old one between the same ports is
  // still going.
  if (jack_port_disconnect(m_jack.client, port) == 0) {
    (void)WaitUntil(Clock::now() + Timings::kDisconnectDeadline, Timings::kDisconnectStep,
                    [&] { return jack_port_connected(port) <= 0 || m_jack.shutDown.load(); });
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  FreeJackPort(port, source);
}

void CJackTransport::FreeJackPort(jack_port_t* port, bool source) {
  for (SJackPort& known : source ? m_jackInputs : m_jackOutputs) {
    if (known.port == port && known.taken) {
      known.taken = false;
      if (!source) {
        ReturnIdleOutput(port);
      }
    }
  }
}

void CJackTransport::ReturnIdleOutput(jack_port_t* port) {
  for (auto& slot : m_jackIdleOutputs) {
    jack_port_t* empty = nullptr;
    if (slot.compare_exchange_strong(empty, port)) {
      return;
    }
  }
}

void CJackTransport::TakeIdleOutput(jack_port_t* port) {
  for (auto& slot : m_jackIdleOutputs) {
    jack_port_t* expected = port;
    slot.compare_exchange_strong(expected, nullptr);
  }
}

template <typename TConnection>
void CJackTransport::Detach(std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                            TConnection* connection) {
  for (auto& slot : slots) {
    TConnection* expected = connection;
    slot.compare_exchange_strong(expected, nullptr);
  }
  // A period that began before the slot was emptied may still be using the
  // connection: wait for it to end.
  const uint64_t cycle = m_jack.cycle.load();
  if (cycle % 2 == 1) {
    (void)WaitUntil(Clock::now() + Timings::kDetachDeadline, Timings::kDetachStep,
                    [&] { return m_jack.cycle.load() != cycle || m_jack.shutDown.load(); });
  }
}

void CJackTransport::Settle() const {
  jack_client_t* const jack = m_jack.client;
  if (!jack) {
    return;
  }
  // JACK puts a new connection into effect at the start of a later process
  // cycle; what is written in the cycle running now is lost. The manager
  // sends its first query right after opening, so wait out two cycles,
  // counted on our real-time thread: on a loaded machine the periods come
  // late, and a client just started may not have run one yet (at most a
  // moment when the periods have stopped).
  const uint64_t mark = MarkGraph();
  (void)WaitUntil(Clock::now() + Timings::kSettleDeadline, Timings::kPeriodStep,
                  [&] { return GraphSettled(mark); });
}

uint64_t CJackTransport::MarkGraph() const {
  // The count is odd inside a period: two starts from now, the second
  // begins after the server's next switch of the graph.
  return m_jack.cycle.load() + 3;
}

bool CJackTransport::GraphSettled(uint64_t mark) const {
  return !m_jack.client || m_jack.shutDown.load() || m_jack.cycle.load() >= mark;
}

void CJackTransport::AwaitGraph(Clock::time_point deadline) const {
  const uint64_t mark = MarkGraph();
  (void)WaitUntil(std::min(deadline, Clock::now() + Timings::kGraphDeadline), Timings::kGraphStep,
                  [&] { return GraphSettled(mark); });
}

// A port of our own JACK client. By the port, not by its name: PipeWire
// lets another client have our name.
bool CJackTransport::IsOwnPort(const std::string& name) const {
  jack_port_t* const port =
      m_jack.client ? jack_port_by_name(m_jack.client, name.c_str()) : nullptr;
  return port && jack_port_is_mine(m_jack.client, port);
}

void CJackTransport::List(bool sources, std::vector<std::string>* names) {
  names->clear();
  if (m_jack.client) {
    // Every MIDI port that sends (sources) or receives (destinations), by
    // its full name, but our own.
    // Nor one the server told us has gone.
    // (No JACK call with m_registrationMutex held: JACK's thread may hold
    // the library's own lock while it waits for ours.)
    std::set<std::string> left;
    {
      std::lock_guard<std::mutex> lock(m_registrationMutex);
      left = m_jackLeft;
    }
    const char** ports = jack_get_ports(m_jack.client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    for (const char** port = ports; port && *port; ++port) {
      if (!IsOwnPort(*port) && !left.count(*port)) {
        names->push_back(*port);
      }
    }
    jack_free(ports);
    // Forgotten once the server has let them go.
    for (const std::string& name : left) {
      if (!jack_port_by_name(m_jack.client, name.c_str())) {
        std::lock_guard<std::mutex> lock(m_registrationMutex);
        m_jackLeft.erase(name);
      }
    }
  }
}

// JACK's display names are the ports' full names.
void CJackTransport::ListSources(std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  List(true, names);
}

void CJackTransport::ListDestinations(std::vector<std::string>* names) {
  std::lock_guard<std::mutex> lock(m_mutex);
  List(false, names);
}

bool CJackTransport::Find(bool sources, const std::string& name, std::string* full) {
  // A port registered a moment ago may not be in our client's view of the
  // graph yet (jackd shows it from the next period, pipewire-jack once its
  // notice has reached us): on JACK it is looked for again at each port
  // that comes, within a deadline.
  const auto deadline = Clock::now() + Timings::kFindDeadline;
  for (;;) {
    uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(m_registrationMutex);
      seen = m_registrations;
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      std::vector<std::string> names;
      List(sources, &names);
      for (const std::string& candidate : names) {
        if (candidate == name) {
          *full = candidate;
          return true;
        }
      }
    }
    if (!m_jack.client || m_jack.shutDown.load()) {
      return false;
    }
    {
      std::unique_lock<std::mutex> lock(m_registrationMutex);
      if (!WaitUntil(lock, m_registered, deadline, [&] { return m_registrations != seen; })) {
        return false;
      }
    }
    AwaitGraph(deadline);
  }
}

int CJackTransport::Connect(const std::string& from, const std::string& to) const {
  int result = 0;
  (void)WaitUntil(Clock::now() + Timings::kConnectDeadline, Timings::kConnectStep, [&] {
    result = jack_connect(m_jack.client, from.c_str(), to.c_str());
    if (result == EEXIST) {
      result = 0;
    }
    // Anything but a name the client has not seen yet, or a link still
    // going, is final; a port that went away meanwhile is not tried again
    // for long either.
    return result == 0 || (result != EINVAL && result != ENOENT) ||
           !jack_port_by_name(m_jack.client,
                              (from.find(m_jack.name + ":") == 0 ? to : from).c_str());
  });
  return result;
}

template <typename TConnection>
MIDIStatus CJackTransport::OpenJackPort(std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                                        std::unique_ptr<TConnection> connection,
                                        const std::string& full, bool source,
                                        std::unique_ptr<TConnection>* opened, std::string* error) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    connection->m_port = TakeJackPort(source);
  }
  if (!connection->m_port) {
    *error = "JACK refused a port of our own";
    return kMIDIStatusOpenFailed;
  }
  bool placed = false;
  for (auto& slot : slots) {
    TConnection* empty = nullptr;
    if (slot.compare_exchange_strong(empty, connection.get())) {
      placed = true;
      break;
    }
  }
  if (!placed) {
    *error = "too many ports open";
    return kMIDIStatusOpenFailed;  // the connection's destructor undoes the rest
  }
  // By name: an index could mean another port by now, with ports coming and
  // going.
  const std::string own = jack_port_name(connection->m_port);
  const int result = Connect(source ? full : own, source ? own : full);
  if (result != 0) {
    if (!jack_port_by_name(m_jack.client, full.c_str())) {
      return kMIDIStatusNoEndpoint;  // gone meanwhile
    }
    *error = "JACK refused the connection (error " + std::to_string(result) + ")";
    return kMIDIStatusOpenFailed;
  }
  Settle();
  *opened = std::move(connection);
  return kMIDIStatusOK;
}

// Our client and port names are the transport's own: the client named when
// it was made, its ports "in" and "out".
MIDIStatus CJackTransport::OpenSource(const std::string& name, const std::string& /*clientName*/,
                                      const std::string& /*portName*/, IPacketSink& sink,
                                      std::unique_ptr<ISourceConnection>* connection,
                                      std::string* error) {
  std::string full;
  if (!Find(true, name, &full)) {
    return kMIDIStatusNoEndpoint;
  }
  if (m_jack.client) {
    std::unique_ptr<CJackSource> opened;
    const MIDIStatus status = OpenJackPort(
        m_jackSources, std::make_unique<CJackSource>(*this, sink), full, true, &opened, error);
    if (status == kMIDIStatusOK) {
      *connection = std::move(opened);
    }
    return status;
  }
  return kMIDIStatusNoEndpoint;
}

MIDIStatus CJackTransport::OpenDestination(const std::string& name,
                                           const std::string& /*clientName*/,
                                           const std::string& /*portName*/,
                                           std::unique_ptr<IDestinationConnection>* connection,
                                           std::string* error) {
  std::string full;
  if (!Find(false, name, &full)) {
    return kMIDIStatusNoEndpoint;
  }
  if (m_jack.client) {
    std::unique_ptr<CJackDestination> opened;
    const MIDIStatus status = OpenJackPort(
        m_jackDestinations, std::make_unique<CJackDestination>(*this), full, false, &opened, error);
    if (status == kMIDIStatusOK) {
      *connection = std::move(opened);
    }
    return status;
  }
  return kMIDIStatusNoEndpoint;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
