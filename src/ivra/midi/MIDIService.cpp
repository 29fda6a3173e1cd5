/*
 * Carries out the C-style MIDI calls on one process-wide service object, after refusing null
 * pointers it could not work with. A caller makes a client, then a port of that client, then
 * connects the port to an endpoint number, which is turned into a backend and an index there at
 * the moment of use. Short messages go out on the calling thread, while System Exclusive requests
 * are queued on the output port's sender. Input takes the other way, from a backend's connection
 * through the port's sink to the read procedure. The transport and the built-in device can be
 * exchanged only while no client is alive.
 */
#include "ivra/midi/MIDIService.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "ivra/midi/MIDIBackend.h"
#include "ivra/midi/RtMidiBackend.h"
#include "ivra/midi/SenderThread.h"

namespace Ivra {
namespace MIDI {

// What a client handle points to. The name is passed to the backend each time one of the client's
// ports is connected.
struct MIDIClient {
  std::string name;
  MIDINotifyProc notifyProc;
  void* notifyRefCon;
};

// The common part of both kinds of port. The virtual destructor lets DisposePort delete either
// kind through this type, and makes the type polymorphic, which the dynamic_cast in FindPort needs
// to tell the kinds apart.
struct MIDIPort {
  explicit MIDIPort(MIDIClient* owner, const char* portName) : client(owner), name(portName) {}
  virtual ~MIDIPort() = default;
  // Not owned. ClientDispose deletes a client's ports before the client itself, so this pointer
  // holds for the port's whole life.
  MIDIClient* client;
  std::string name;
};

namespace {

using Service::CRtMidiBackend;
using Service::IBackend;

// The top bit tells a destination from a source of the same index: index 2 is 3 as a source and
// 0x80000003 as a destination.
constexpr MIDIEndpointRef kDestinationFlag = 0x80000000u;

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

// The process-wide service: the selected transport beside the built-in device,
// and every client and port handed out (a handle that is not among them is
// refused rather than followed). Every operation takes the one lock, which
// guards all of it; the transports call into the ports' sinks on their own
// threads without it.
class CService {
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
    return kMIDIStatusOK;
  }

  MIDIStatus ClientDispose(MIDIClientRef client) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clients.count(client)) {
      return kMIDIStatusInvalidClient;
    }
    // Ports go with their client.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
      MIDIPort* port = *it;
      // Step on before DisposePort erases the element; erasing from a std::set invalidates only
      // the iterator to what was erased.
      ++it;
      if (port->client == client) {
        DisposePort(port);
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
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ports.count(port)) {
      return kMIDIStatusInvalidPort;
    }
    DisposePort(port);
    return kMIDIStatusOK;
  }

  MIDIStatus ConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CInputPort* input = nullptr;
    IBackend* backend = nullptr;
    uint32_t index = 0;
    MIDIStatus status = Unconnected(port, source, true, &input, &backend, &index);
    if (status != kMIDIStatusOK) {
      return status;
    }
    // Packets may come before OpenSource returns.
    input->connRefCon = connRefCon;
    status =
        backend->OpenSource(index, input->client->name, input->name, *input, &input->connection);
    // The source is recorded only on success, so after a refusal it stays 0.
    if (status == kMIDIStatusOK) {
      input->source = source;
    }
    return status;
  }

  MIDIStatus DisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* input = FindPort<CInputPort>(port);
    if (!input) {
      return kMIDIStatusInvalidPort;
    }
    // The caller must name the very source the port is connected to; another one is refused and
    // the connection stays open.
    if (!input->connection || input->source != source) {
      return kMIDIStatusNotConnected;
    }
    // With the connection gone the port can be connected again, since Unconnected looks at nothing
    // else to decide that.
    input->connection.reset();
    input->source = 0;
    return kMIDIStatusOK;
  }

  MIDIStatus ConnectDestination(MIDIPortRef port, MIDIEndpointRef destination) {
    std::lock_guard<std::mutex> lock(m_mutex);
    COutputPort* output = nullptr;
    IBackend* backend = nullptr;
    uint32_t index = 0;
    MIDIStatus status = Unconnected(port, destination, false, &output, &backend, &index);
    if (status != kMIDIStatusOK) {
      return status;
    }
    status =
        backend->OpenDestination(index, output->client->name, output->name, &output->connection);
    if (status == kMIDIStatusOK) {
      output->destination = destination;
      // The sender is built on the connection itself, so it can be made only after OpenDestination
      // has filled that in.
      output->sender = std::make_unique<Service::CSenderThread>(*output->connection);
    }
    return status;
  }

  uint32_t EndpointCount(bool sources) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Count(sources);
  }

  // The endpoint at index of the current listing; 0 past its end.
  MIDIEndpointRef Endpoint(uint32_t index, bool source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= Count(source)) {
      return 0;
    }
    // Adding one keeps 0 free to mean no endpoint. Index 0 becomes 1 as a source and 0x80000001 as
    // a destination.
    return source ? index + 1 : (index + 1) | kDestinationFlag;
  }

  MIDIStatus DisplayName(MIDIEndpointRef endpoint, std::string* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The number carries its own direction, so the caller need not say whether it means a source
    // or a destination.
    const bool source = (endpoint & kDestinationFlag) == 0;
    uint32_t index = 0;
    IBackend* backend = Resolve(endpoint, source, &index);
    if (!backend) {
      return kMIDIStatusNoEndpoint;
    }
    const bool found =
        source ? backend->GetSourceName(index, name) : backend->GetDestinationName(index, name);
    return found ? kMIDIStatusOK : kMIDIStatusNoEndpoint;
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
    std::lock_guard<std::mutex> lock(m_mutex);
    // A live client may own ports whose connections belong to the transport that is about to be
    // dropped.
    if (!m_clients.empty()) {
      return false;
    }
    m_selected = api;
    // Marks the choice as made, so that Selected does not replace it with the one from the
    // environment.
    m_selectedKnown = true;
    m_transport.reset();
    // Forgetting the last probe lets the new choice be tried at once instead of waiting out the
    // rest of the second.
    m_probed = false;
    return true;
  }

  EMIDIApi ActiveApi() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Asking may itself create the transport, as any listing does.
    CRtMidiBackend* transport = Transport();
    return transport ? transport->GetApi() : EMIDIApi::kBuiltin;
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

private:
  CService() = default;
  // The ports first: their connections may call back into a transport,
  // which the service still holds then.
  ~CService() {
    for (MIDIPort* port : m_ports) {
      delete port;
    }
    for (MIDIClient* client : m_clients) {
      delete client;
    }
  }

  // Everything below is called with m_mutex held.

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
  CRtMidiBackend* Transport() {
    const EMIDIApi api = Selected();
    // For the built-in choice this returns null, since SelectApi has dropped any earlier
    // transport.
    if (m_transport || api == EMIDIApi::kBuiltin) {
      return m_transport.get();
    }
    const auto now = std::chrono::steady_clock::now();
    // m_lastProbe means something only once m_probed is set. After a failed probe at 10.0 s, a
    // call at 10.4 s gets null without trying and one at 11.0 s tries again.
    if (m_probed && now - m_lastProbe < std::chrono::seconds(1)) {
      return nullptr;
    }
    m_probed = true;
    m_lastProbe = now;
    if (api == EMIDIApi::kAuto) {
      m_transport = CRtMidiBackend::Create(EMIDIApi::kAlsa);
      if (!m_transport) {
        m_transport = CRtMidiBackend::Create(EMIDIApi::kJack);
      }
    } else {
      // A transport chosen by name has no fallback: when it cannot be made, only the built-in
      // device is listed.
      m_transport = CRtMidiBackend::Create(api);
    }
    return m_transport.get();
  }

  static uint32_t CountOf(IBackend* backend, bool sources) {
    if (!backend) {
      return 0;
    }
    return sources ? backend->GetSourceCount() : backend->GetDestinationCount();
  }

  // The transport's endpoints come first in the numbering and the built-in device's follow, so a
  // transport that appears later shifts the built-in ones up.
  uint32_t Count(bool sources) {
    return CountOf(Transport(), sources) + CountOf(m_builtin.get(), sources);
  }

  // The transport that holds the endpoint and the endpoint's index there.
  IBackend* Resolve(MIDIEndpointRef endpoint, bool source, uint32_t* index) {
    // Refuses 0 and a number of the wrong direction, such as 0x80000002 where a source is wanted.
    if (endpoint == 0 || ((endpoint & kDestinationFlag) != 0) == source) {
      return nullptr;
    }
    // With two sources on the transport and one built in, source 3 gives 2 here; that is past the
    // transport's two, so it becomes 0, the built-in device's first. The bare flag wraps to the
    // largest value and matches nothing.
    uint32_t at = (endpoint & ~kDestinationFlag) - 1;
    // This order must stay the one that Count and Endpoint number by. Either entry may be null and
    // then counts as empty.
    for (IBackend* backend : {static_cast<IBackend*>(Transport()), m_builtin.get()}) {
      const uint32_t count = CountOf(backend, source);
      if (at < count) {
        *index = at;
        return backend;
      }
      at -= count;
    }
    return nullptr;
  }

  // Membership is checked before the cast, because dynamic_cast reads the object and an unknown
  // handle may point to nothing alive. A port of the other kind gives null too.
  template <typename T>
  T* FindPort(MIDIPortRef port) {
    return m_ports.count(port) ? dynamic_cast<T*>(port) : nullptr;
  }

  // A port of that kind that is not connected yet, and the transport and
  // index of the endpoint it is to be connected to.
  template <typename T>
  MIDIStatus Unconnected(MIDIPortRef port, MIDIEndpointRef endpoint, bool source, T** found,
                         IBackend** backend, uint32_t* index) {
    *found = FindPort<T>(port);
    if (!*found) {
      return kMIDIStatusInvalidPort;
    }
    // A port holds one connection at a time; a second connect is refused and leaves the first as
    // it is.
    if ((*found)->connection) {
      return kMIDIStatusOpenFailed;
    }
    *backend = Resolve(endpoint, source, index);
    return *backend ? kMIDIStatusOK : kMIDIStatusNoEndpoint;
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

  // The caller has already found the port in the set. Deleting it closes its connection, with the
  // lock still held.
  void DisposePort(MIDIPortRef port) {
    m_ports.erase(port);
    delete port;
  }

  // Not recursive: a method that holds it must use the private helpers, such as Count, and not the
  // public methods that lock again.
  std::mutex m_mutex;
  std::set<MIDIClient*> m_clients;
  std::set<MIDIPort*> m_ports;
  EMIDIApi m_selected = EMIDIApi::kAuto;
  bool m_selectedKnown = false;
  std::unique_ptr<CRtMidiBackend> m_transport;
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

MIDIStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
  return CService::Get().ConnectSource(port, source, connRefCon);
}

MIDIStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
  return CService::Get().DisconnectSource(port, source);
}

MIDIStatus MIDIPortConnectDestination(MIDIPortRef port, MIDIEndpointRef destination) {
  return CService::Get().ConnectDestination(port, destination);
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
