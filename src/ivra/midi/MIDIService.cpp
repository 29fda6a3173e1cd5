#include "ivra/midi/MIDIService.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "ivra/midi/MIDIBackend.h"
#include "ivra/midi/NoticeFollower.h"
#include "ivra/midi/SenderThread.h"
#include "ivra/midi/Timings.h"
#include "ivra/midi/Transport.h"

namespace Ivra {
namespace MIDI {

// What a client handle points to. The name is passed to the backend each time one of the client's
// ports is connected.
struct MIDIClient {
  std::string name;
  MIDINotifyProc notifyProc;
  void* notifyRefCon;
};

struct MIDIPort {
  explicit MIDIPort(MIDIClient* owner, const char* portName) : client(owner), name(portName) {}
  virtual ~MIDIPort() = default;
  MIDIClient* client;
  std::string name;
  // A connection is being opened without the service's lock.
  bool opening = false;
};

namespace {

using Service::CNoticeFollower;
using Service::IBackend;
using Service::ITransport;

using Clock = std::chrono::steady_clock;

constexpr MIDIEndpointRef kDestinationFlag = 0x80000000u;
// The endpoint a connection holds: never an index of a listing.
constexpr MIDIEndpointRef kConnectionFlag = 0x40000000u;

std::string DefaultClientName() {
  const char* name = program_invocation_short_name;
  return name && *name ? name : "tamvex";
}

// The port is itself the sink given to OpenSource, so an open connection refers back to this
// object.
struct CInputPort : MIDIPort, Service::IPacketSink {
  CInputPort(MIDIClient* owner, const char* portName, MIDIReadProc proc, void* context)
      : MIDIPort(owner, portName), readProc(proc), refCon(context) {}

  // Called on a thread of the transport.
  void Sink_OnPackets(const MIDIPacketList& list) override { readProc(&list, refCon, connRefCon); }

  MIDIReadProc readProc;
  void* refCon;
  void* connRefCon = nullptr;
  MIDIEndpointRef source = 0;
  // Declared last and so destroyed first: the connection closes while the fields that
  // Sink_OnPackets reads are still there.
  std::unique_ptr<Service::ISourceConnection> connection;
};

// ConnectDestination fills the connection, the destination and the sender together, and they stay
// until the port is disposed of.
struct COutputPort : MIDIPort {
  using MIDIPort::MIDIPort;
  MIDIEndpointRef destination = 0;
  std::unique_ptr<Service::IDestinationConnection> connection;
  // Declared after the connection: it stops before the connection goes.
  std::unique_ptr<Service::CSenderThread> sender;
};

// The transport's listings and graph, for the notice follower.
class CTransportView final : public CNoticeFollower::IView {
public:
  explicit CTransportView(ITransport& transport) : m_transport(transport) {}
  void List(std::vector<std::string>* sources, std::vector<std::string>* destinations) override {
    m_transport.ListSources(sources);
    m_transport.ListDestinations(destinations);
  }
  uint64_t MarkGraph() override { return m_transport.MarkGraph(); }
  bool GraphSettled(uint64_t mark) override { return m_transport.GraphSettled(mark); }

private:
  ITransport& m_transport;
};

// The process-wide service: the selected transport beside the built-in device,
// and every client and port handed out (a handle that is not among them is
// refused rather than followed). Every operation takes the one lock, which
// guards all of it; the transports call into the ports' sinks on their own
// threads without it.
class CService : private Service::IPortListener {
public:
  // The local static is made on the first call, and the language guarantees one construction even
  // when threads race to it.
  static CService& Get() {
    static CService service;
    return service;
  }

  MIDIStatus ClientCreate(const char* name, MIDINotifyProc notifyProc, void* notifyRefCon,
                          MIDIClientRef* outClient) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* client = new MIDIClient{name ? name : "", notifyProc, notifyRefCon};
    m_clients.insert(client);
    *outClient = client;
    if (notifyProc) {
      // What is to be watched must be there.
      Transport();
    }
    return kMIDIStatusOK;
  }

  MIDIStatus ClientDispose(MIDIClientRef client) {
    std::vector<std::unique_ptr<MIDIPort>> gone;  // closed once the lock is let go
    std::unique_lock<std::mutex> lock(m_mutex);
    AwaitOpens(lock);
    if (!m_clients.count(client)) {
      return kMIDIStatusInvalidClient;
    }
    // Ports go with their client.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
      MIDIPort* port = *it;
      ++it;
      if (port->client == client) {
        gone.push_back(DisposePort(port));
      }
    }
    m_clients.erase(client);
    delete client;
    return kMIDIStatusOK;
  }

  int ClientCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_clients.size());
  }

  // A new port of a live client.
  template <typename TMake>
  MIDIStatus PortCreate(MIDIClientRef client, MIDIPortRef* outPort, TMake make) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client)) {
      return kMIDIStatusInvalidClient;
    }
    // The factory runs under the lock and after the client was found, so the client cannot be
    // disposed of in between. It must not call the service itself, because the mutex is not
    // recursive.
    MIDIPort* port = make();
    m_ports.insert(port);
    *outPort = port;
    return kMIDIStatusOK;
  }

  MIDIStatus PortDispose(MIDIPortRef port) {
    std::unique_ptr<MIDIPort> gone;  // closed once the lock is let go
    std::unique_lock<std::mutex> lock(m_mutex);
    AwaitOpens(lock);
    if (!m_ports.count(port)) {
      return kMIDIStatusInvalidPort;
    }
    gone = DisposePort(port);
    return kMIDIStatusOK;
  }

  MIDIStatus ConnectSource(MIDIPortRef port, const std::string& name, void* connRefCon,
                           MIDIEndpointRef* outSource, std::string* error) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto* input = FindPort<CInputPort>(port);
    if (!input) {
      return kMIDIStatusInvalidPort;
    }
    if (input->connection || input->opening) {
      return kMIDIStatusOpenFailed;
    }
    // Packets may come before OpenSource returns.
    input->connRefCon = connRefCon;
    IBackend* backend = Holder(name, true);
    if (!backend) {
      return NoTransport(error);
    }
    std::unique_ptr<Service::ISourceConnection> connection;
    const MIDIStatus status = Open(lock, input, [&] {
      return backend->OpenSource(name, input->client->name, input->name, *input, &connection,
                                 error);
    });
    input->connection = std::move(connection);
    if (status == kMIDIStatusOK) {
      input->source = NextConnection(true);
      *outSource = input->source;
    }
    return status;
  }

  MIDIStatus DisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
    std::unique_ptr<Service::ISourceConnection> gone;  // closed once the lock is let go
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* input = FindPort<CInputPort>(port);
    if (!input) {
      return kMIDIStatusInvalidPort;
    }
    if (!input->connection || input->source != source) {
      return kMIDIStatusNotConnected;
    }
    gone = std::move(input->connection);
    input->source = 0;
    return kMIDIStatusOK;
  }

  MIDIStatus ConnectDestination(MIDIPortRef port, const std::string& name,
                                MIDIEndpointRef* outDestination, std::string* error) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto* output = FindPort<COutputPort>(port);
    if (!output) {
      return kMIDIStatusInvalidPort;
    }
    if (output->connection || output->opening) {
      return kMIDIStatusOpenFailed;
    }
    IBackend* backend = Holder(name, false);
    if (!backend) {
      return NoTransport(error);
    }
    std::unique_ptr<Service::IDestinationConnection> connection;
    const MIDIStatus status = Open(lock, output, [&] {
      return backend->OpenDestination(name, output->client->name, output->name, &connection, error);
    });
    output->connection = std::move(connection);
    if (status == kMIDIStatusOK) {
      output->destination = NextConnection(false);
      output->sender = std::make_unique<Service::CSenderThread>(*output->connection);
      *outDestination = output->destination;
    }
    return status;
  }

  uint32_t EndpointCount(bool sources) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Count(sources);
  }

  // The endpoint at index of the last listing; 0 past its end.
  MIDIEndpointRef Endpoint(uint32_t index, bool source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= Listing(source).size()) {
      return 0;
    }
    return source ? index + 1 : (index + 1) | kDestinationFlag;
  }

  MIDIStatus DisplayName(MIDIEndpointRef endpoint, std::string* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool source = (endpoint & kDestinationFlag) == 0;
    const std::vector<std::string>& listing = Listing(source);
    const uint32_t index = (endpoint & ~kDestinationFlag) - 1;
    if (endpoint == 0 || (endpoint & kConnectionFlag) != 0 || index >= listing.size()) {
      return kMIDIStatusNoEndpoint;
    }
    *name = listing[index];
    return kMIDIStatusOK;
  }

  MIDIStatus Send(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList& list) {
    std::lock_guard<std::mutex> lock(m_mutex);
    COutputPort* output = nullptr;
    const MIDIStatus status = Connected(port, destination, &output);
    if (status != kMIDIStatusOK) {
      return status;
    }
    MIDIStatus result = kMIDIStatusOK;
    // A failed packet does not stop the ones after it, and the first failure is what the caller
    // gets: OK, failed, OK returns the failure of the second. The packets' time stamps are not
    // looked at.
    for (uint32_t i = 0; i < list.numPackets; ++i) {
      const MIDIPacket& packet = list.packet[i];
      Service::TimePoint done;
      const MIDIStatus sent = output->connection->Send(packet.data, packet.length, &done);
      if (result == kMIDIStatusOK) {
        result = sent;
      }
    }
    return result;
  }

  MIDIStatus SendSysex(MIDIPortRef port, MIDISysexSendRequest* request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    COutputPort* output = nullptr;
    const MIDIStatus status = Connected(port, request->destination, &output);
    if (status != kMIDIStatusOK) {
      return status;
    }
    // OK means queued, not sent; the end of the request is told by its completion procedure. A
    // request refused above was never queued.
    output->sender->Queue(request);
    return kMIDIStatusOK;
  }

  EMIDIApi SelectedApi() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Selected();
  }

  bool SelectApi(EMIDIApi api) {
    std::unique_ptr<ITransport> gone;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_clients.empty()) {
        return false;
      }
      m_selected = api;
      m_selectedKnown = true;
      gone = std::move(m_transport);
    }
    // Closed without the lock: closing waits on the server.
    gone.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    // What the last transport told, also while it closed, is not the next
    // one's.
    m_follower.Reset({}, {});
    {
      std::lock_guard<std::mutex> notices(m_notifyMutex);
      m_notices = CNoticeFollower::SNotices();
    }
    m_probed = false;
    return true;
  }

  EMIDIApi ActiveApi() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ITransport* transport = Transport();
    return transport ? transport->GetApi() : EMIDIApi::kBuiltin;
  }

  std::string ListingProblem() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ITransport* transport = Transport();
    return transport ? transport->GetSequencerProblem() : std::string();
  }

  bool SetBuiltin(std::shared_ptr<IBackend> backend) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // As in SelectApi, an open connection could still belong to the backend being replaced. A null
    // backend is accepted and counts as having no endpoints.
    if (!m_clients.empty()) {
      return false;
    }
    m_builtin = std::move(backend);
    return true;
  }

  std::shared_ptr<IBackend> Builtin() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_builtin;
  }

  bool SetClientName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.empty() || m_transport || name.empty()) {
      return false;
    }
    m_clientName = name;
    return true;
  }

  std::string ClientName() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clientName;
  }

private:
  CService() = default;
  // The ports first: their connections may call back into a transport,
  // which the service still holds then.
  ~CService() {
    {
      std::lock_guard<std::mutex> lock(m_notifyMutex);
      m_notifyStop = true;
    }
    m_notifyWake.notify_all();
    if (m_notifier.joinable()) {
      m_notifier.join();
    }
    for (MIDIPort* port : m_ports) {
      delete port;
    }
    for (MIDIClient* client : m_clients) {
      delete client;
    }
  }

  // Everything below, but the notifier's thread and its wait, is called with
  // m_mutex held.

  EMIDIApi Selected() {
    // The environment is read once at most; later changes to the variable have no effect on a
    // running process.
    if (!m_selectedKnown) {
      const char* text = std::getenv("TAMVEX_MIDI_API");
      if (!text || !ParseMIDIApi(text, &m_selected)) {
        m_selected = EMIDIApi::kAuto;
      }
      m_selectedKnown = true;
    }
    return m_selected;
  }

  // The selected transport, made on first use. While it is not usable it is
  // looked for again, not more than once a second.
  ITransport* Transport() {
    const EMIDIApi api = Selected();
    if (m_transport || api == EMIDIApi::kBuiltin) {
      return m_transport.get();
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_probed && now - m_lastProbe < Service::Timings::kProbeEvery) {
      return nullptr;
    }
    m_probed = true;
    m_lastProbe = now;
    if (api == EMIDIApi::kAuto) {
      m_transport = ITransport::Create(EMIDIApi::kAlsa, m_clientName);
      if (!m_transport) {
        m_transport = ITransport::Create(EMIDIApi::kJack, m_clientName);
      }
    } else {
      m_transport = ITransport::Create(api, m_clientName);
    }
    if (m_transport) {
      // Listened to before the first reading, so that nothing falls between.
      m_transport->SetPortListener(this);
      std::vector<std::string> sources;
      std::vector<std::string> destinations;
      m_transport->ListSources(&sources);
      m_transport->ListDestinations(&destinations);
      m_follower.Reset(std::move(sources), std::move(destinations));
      if (!m_notifier.joinable()) {
        m_notifier = std::thread([this] { NotifyLoop(); });
      }
    }
    return m_transport.get();
  }

  // IPortListener, called on a thread of the transport: keeps the notice
  // and wakes the notifier, nothing else (the transport may be inside a call
  // of ours that holds m_mutex and waits for that very thread).
  void Ports_OnChanged() override {
    {
      std::lock_guard<std::mutex> lock(m_notifyMutex);
      m_notices.unnamed = true;
      m_notifyPending = true;
    }
    m_notifyWake.notify_one();
  }

  void Ports_OnPort(const std::string& name, bool came) override {
    {
      std::lock_guard<std::mutex> lock(m_notifyMutex);
      m_notices.ports[name] = came;
      m_notifyPending = true;
    }
    m_notifyWake.notify_one();
  }

  void Ports_OnRenamed(const std::string& oldName, const std::string& newName) override {
    {
      std::lock_guard<std::mutex> lock(m_notifyMutex);
      m_notices.renames.emplace_back(oldName, newName);
      m_notifyPending = true;
    }
    m_notifyWake.notify_one();
  }

  // The notifier's thread: sleeps until the transport tells of a change,
  // then lists at once and tells every client that listens what differs.
  // While the transport has told of more than its listing shows, it lists
  // again every Timings::kFollowEvery (and at once at each notice), without any lock
  // between the listings: a caller opening a port must not wait for it.
  void NotifyLoop() {
    std::unique_lock<std::mutex> wait(m_notifyMutex);
    bool following = false;
    for (;;) {
      const auto woken = [this] { return m_notifyStop || m_notifyPending; };
      if (following) {
        m_notifyWake.wait_for(wait, Service::Timings::kFollowEvery, woken);
      } else {
        m_notifyWake.wait(wait, woken);
      }
      if (m_notifyStop) {
        return;
      }
      m_notifyPending = false;
      CNoticeFollower::SNotices notices;
      std::swap(notices, m_notices);
      wait.unlock();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        following = Follow(notices);
      }
      wait.lock();
    }
  }

  static void ListOf(IBackend* backend, bool sources, std::vector<std::string>* names) {
    names->clear();
    if (backend) {
      sources ? backend->ListSources(names) : backend->ListDestinations(names);
    }
  }

  std::vector<std::string>& Listing(bool sources) { return sources ? m_sources : m_destinations; }

  // Lists the transport's endpoints and then the built-in device's, and
  // keeps the listing for the endpoints handed out until the next count.
  uint32_t Count(bool sources) {
    std::vector<std::string>& listing = Listing(sources);
    ListOf(Transport(), sources, &listing);
    std::vector<std::string> builtin;
    ListOf(m_builtin.get(), sources, &builtin);
    listing.insert(listing.end(), builtin.begin(), builtin.end());
    return static_cast<uint32_t>(listing.size());
  }

  // Where a port of that name is to be opened: the built-in device when it
  // has one (so that choosing it touches no other MIDI service), else the
  // transport, which resolves the name itself.
  IBackend* Holder(const std::string& name, bool source) {
    std::vector<std::string> builtin;
    ListOf(m_builtin.get(), source, &builtin);
    if (std::find(builtin.begin(), builtin.end(), name) != builtin.end()) {
      return m_builtin.get();
    }
    return Transport();
  }

  // Why a port cannot be opened when no transport can be made: the MIDI
  // service selected is not there at all (with the built-in device alone,
  // there is simply no such port).
  MIDIStatus NoTransport(std::string* error) {
    const char* why = nullptr;
    switch (Selected()) {
      case EMIDIApi::kJack:
        why = "no JACK server answers";
        break;
      case EMIDIApi::kAlsa:
        why = "there is no ALSA sequencer";
        break;
      case EMIDIApi::kAuto:
        why = "there is no ALSA sequencer, and no JACK server answers";
        break;
      case EMIDIApi::kBuiltin:
        return kMIDIStatusNoEndpoint;
    }
    if (error && why) {
      *error = why;
    }
    return kMIDIStatusOpenFailed;
  }

  MIDIEndpointRef NextConnection(bool source) {
    m_connections = (m_connections + 1) & ~(kDestinationFlag | kConnectionFlag);
    if (m_connections == 0) {
      m_connections = 1;
    }
    return m_connections | kConnectionFlag | (source ? 0 : kDestinationFlag);
  }

  // Takes in the notices and tells the listening clients what the follower
  // says came, went or was renamed; true while it is still following.
  bool Follow(const CNoticeFollower::SNotices& notices) {
    std::vector<CNoticeFollower::SChange> changes;
    bool following;
    if (m_transport) {
      CTransportView view(*m_transport);
      following = m_follower.Follow(notices, &view, &changes);
    } else {
      following = m_follower.Follow(notices, nullptr, &changes);
    }
    for (const CNoticeFollower::SChange& change : changes) {
      const MIDIObjectType type =
          change.source ? kMIDIObjectType_Source : kMIDIObjectType_Destination;
      if (change.kind == CNoticeFollower::SChange::EKind::kRenamed) {
        MIDIObjectPropertyChangeNotification message{
            {kMIDIMsgPropertyChanged, sizeof(MIDIObjectPropertyChangeNotification)},
            type,
            kMIDIPropertyDisplayName,
            change.name.c_str(),
            change.oldName.c_str()};
        Notify(message.header);
      } else {
        MIDIObjectAddRemoveNotification message{
            {change.kind == CNoticeFollower::SChange::EKind::kAdded ? kMIDIMsgObjectAdded
                                                                    : kMIDIMsgObjectRemoved,
             sizeof(MIDIObjectAddRemoveNotification)},
            type,
            change.name.c_str()};
        Notify(message.header);
      }
    }
    return following;
  }

  void Notify(const MIDINotification& message) {
    for (MIDIClient* client : m_clients) {
      if (client->notifyProc) {
        client->notifyProc(&message, client->notifyRefCon);
      }
    }
  }

  // Membership is checked before the cast, because dynamic_cast reads the object and an unknown
  // handle may point to nothing alive. A port of the other kind gives null too.
  template <typename T>
  T* FindPort(MIDIPortRef port) {
    return m_ports.count(port) ? dynamic_cast<T*>(port) : nullptr;
  }

  // An output port connected to that destination.
  MIDIStatus Connected(MIDIPortRef port, MIDIEndpointRef destination, COutputPort** found) {
    *found = FindPort<COutputPort>(port);
    if (!*found) {
      return kMIDIStatusInvalidPort;
    }
    if (!(*found)->connection || (*found)->destination != destination) {
      return kMIDIStatusNotConnected;
    }
    return kMIDIStatusOK;
  }

  // Takes the port out of the service; the caller closes it once the lock
  // is let go (its connection waits on the server as it closes).
  std::unique_ptr<MIDIPort> DisposePort(MIDIPortRef port) {
    m_ports.erase(port);
    return std::unique_ptr<MIDIPort>(port);
  }

  // Opens a connection of port by open() without the lock: an open waits on
  // the server (a port to be listed, a link to be made, two periods), and
  // the notifier and the other callers go on meanwhile. The port is marked
  // as opening, and is not disposed of before the open has returned.
  template <typename TOpen>
  MIDIStatus Open(std::unique_lock<std::mutex>& lock, MIDIPort* port, const TOpen& open) {
    port->opening = true;
    ++m_opening;
    lock.unlock();
    const MIDIStatus status = open();
    lock.lock();
    port->opening = false;
    --m_opening;
    m_opened.notify_all();
    return status;
  }

  // Returns once no open is under way on another thread. An open returns
  // within the transport's own deadlines.
  void AwaitOpens(std::unique_lock<std::mutex>& lock) {
    m_opened.wait(lock, [this] { return m_opening == 0; });
  }

  // The notifier: woken by the transport's threads, with what they were
  // told; its thread lives from the first transport to the service's end.
  // Before the transport, which may call in while it closes. m_notifyMutex
  // is taken after m_mutex, or alone.
  std::mutex m_notifyMutex;
  std::condition_variable m_notifyWake;
  bool m_notifyPending = false;
  bool m_notifyStop = false;
  CNoticeFollower::SNotices m_notices;
  std::thread m_notifier;

  std::mutex m_mutex;
  // Opens under way without the lock, and their end.
  unsigned m_opening = 0;
  std::condition_variable m_opened;
  std::set<MIDIClient*> m_clients;
  std::set<MIDIPort*> m_ports;
  EMIDIApi m_selected = EMIDIApi::kAuto;
  bool m_selectedKnown = false;
  std::string m_clientName = DefaultClientName();
  // The last listings (transport, then built-in device) that endpoints
  // index.
  std::vector<std::string> m_sources;
  std::vector<std::string> m_destinations;
  // The transport's listings as the clients that listen last heard them,
  // and what the notifier has been told and does not see in them yet.
  CNoticeFollower m_follower;
  MIDIEndpointRef m_connections = 0;
  std::unique_ptr<ITransport> m_transport;
  bool m_probed = false;
  std::chrono::steady_clock::time_point m_lastProbe;
  // The first member to go, after the destructor's body has deleted every
  // port (a port's connection calls into its transport as it closes).
  std::shared_ptr<IBackend> m_builtin;
};

}  // namespace

MIDIStatus MIDIClientCreate(const char* name, MIDINotifyProc notifyProc, void* notifyRefCon,
                            MIDIClientRef* outClient) {
  if (!outClient) {
    return kMIDIStatusInvalidArgument;
  }
  return CService::Get().ClientCreate(name, notifyProc, notifyRefCon, outClient);
}

MIDIStatus MIDIClientDispose(MIDIClientRef client) {
  return CService::Get().ClientDispose(client);
}

MIDIStatus MIDIInputPortCreate(MIDIClientRef client, const char* portName, MIDIReadProc readProc,
                               void* refCon, MIDIPortRef* outPort) {
  // The read procedure is required because the port's sink calls it without a check.
  if (!outPort || !readProc) {
    return kMIDIStatusInvalidArgument;
  }
  return CService::Get().PortCreate(client, outPort, [&] {
    return new CInputPort(client, portName ? portName : "", readProc, refCon);
  });
}

MIDIStatus MIDIOutputPortCreate(MIDIClientRef client, const char* portName, MIDIPortRef* outPort) {
  if (!outPort) {
    return kMIDIStatusInvalidArgument;
  }
  return CService::Get().PortCreate(
      client, outPort, [&] { return new COutputPort(client, portName ? portName : ""); });
}

MIDIStatus MIDIPortDispose(MIDIPortRef port) {
  return CService::Get().PortDispose(port);
}

MIDIStatus MIDIPortConnectSource(MIDIPortRef port, const char* sourceName, void* connRefCon,
                                 MIDIEndpointRef* outSource, std::string* error) {
  if (!sourceName || !outSource) {
    return kMIDIStatusInvalidArgument;
  }
  std::string ignored;
  return CService::Get().ConnectSource(port, sourceName, connRefCon, outSource,
                                       error ? error : &ignored);
}

MIDIStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
  return CService::Get().DisconnectSource(port, source);
}

MIDIStatus MIDIPortConnectDestination(MIDIPortRef port, const char* destinationName,
                                      MIDIEndpointRef* outDestination, std::string* error) {
  if (!destinationName || !outDestination) {
    return kMIDIStatusInvalidArgument;
  }
  std::string ignored;
  return CService::Get().ConnectDestination(port, destinationName, outDestination,
                                            error ? error : &ignored);
}

uint32_t MIDIGetNumberOfSources() {
  return CService::Get().EndpointCount(true);
}

uint32_t MIDIGetNumberOfDestinations() {
  return CService::Get().EndpointCount(false);
}

MIDIEndpointRef MIDIGetSource(uint32_t index) {
  return CService::Get().Endpoint(index, true);
}

MIDIEndpointRef MIDIGetDestination(uint32_t index) {
  return CService::Get().Endpoint(index, false);
}

MIDIStatus MIDIEndpointGetDisplayName(MIDIEndpointRef endpoint, std::string* name) {
  if (!name) {
    return kMIDIStatusInvalidArgument;
  }
  return CService::Get().DisplayName(endpoint, name);
}

MIDIStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list) {
  if (!list) {
    return kMIDIStatusInvalidArgument;
  }
  return CService::Get().Send(port, destination, *list);
}

MIDIStatus MIDISendSysex(MIDIPortRef port, MIDISysexSendRequest* request) {
  // A request of zero bytes may have null data.
  if (!request || (request->bytesToSend > 0 && !request->data)) {
    return kMIDIStatusInvalidArgument;
  }
  return CService::Get().SendSysex(port, request);
}

MIDIStatus MIDIRestart() {
  return kMIDIStatusOK;
}

int MIDIGetClientCount() {
  return CService::Get().ClientCount();
}

bool SetMIDIClientName(const std::string& name) {
  return CService::Get().SetClientName(name);
}

std::string GetMIDIClientName() {
  return CService::Get().ClientName();
}

const char* GetMIDIApiName(EMIDIApi api) {
  switch (api) {
    case EMIDIApi::kAlsa:
      return "alsa";
    case EMIDIApi::kJack:
      return "jack";
    case EMIDIApi::kBuiltin:
      return "builtin";
    // Leaves the switch for the shared return, so a value outside the enumeration also reads as
    // auto.
    case EMIDIApi::kAuto:
      break;
  }
  return "auto";
}

bool ParseMIDIApi(const std::string& text, EMIDIApi* api) {
  for (EMIDIApi candidate : kMIDIApis) {
    // The match is exact, so "ALSA" is refused, and on failure the caller's value is left
    // untouched.
    if (text == GetMIDIApiName(candidate)) {
      *api = candidate;
      return true;
    }
  }
  return false;
}

EMIDIApi GetSelectedMIDIApi() {
  return CService::Get().SelectedApi();
}

bool SelectMIDIApi(EMIDIApi api) {
  return CService::Get().SelectApi(api);
}

EMIDIApi GetActiveMIDIApi() {
  return CService::Get().ActiveApi();
}

std::string GetMIDIListingProblem() {
  return CService::Get().ListingProblem();
}

namespace Service {

bool SetBuiltinBackend(std::shared_ptr<IBackend> backend) {
  return CService::Get().SetBuiltin(std::move(backend));
}

// The caller shares ownership, so the backend it got outlives a later SetBuiltinBackend.
std::shared_ptr<IBackend> GetBuiltinBackend() {
  return CService::Get().Builtin();
}

}  // namespace Service

}  // namespace MIDI
}  // namespace Ivra
