#include "ivra/midi/MIDIService.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "ivra/midi/BuiltinBackend.h"
#include "ivra/midi/BuiltinDevice.h"
#include "ivra/midi/RtMidiBackend.h"
#include "ivra/midi/SenderThread.h"

namespace Ivra {
namespace MIDI {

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
};

namespace {

using Service::CBuiltinBackend;
using Service::CRtMidiBackend;
using Service::IBackend;

constexpr MIDIEndpointRef kDestinationFlag = 0x80000000u;

struct CInputPort : MIDIPort, Service::IPacketSink {
  CInputPort(MIDIClient* owner, const char* portName, MIDIReadProc proc, void* context)
      : MIDIPort(owner, portName), readProc(proc), refCon(context) {}

  // Called on a thread of the transport.
  void Sink_OnPackets(const MIDIPacketList& list) override { readProc(&list, refCon, connRefCon); }

  MIDIReadProc readProc;
  void* refCon;
  void* connRefCon = nullptr;
  MIDIEndpointRef source = 0;
  std::unique_ptr<Service::ISourceConnection> connection;
};

struct COutputPort : MIDIPort {
  using MIDIPort::MIDIPort;
  MIDIEndpointRef destination = 0;
  std::unique_ptr<Service::IDestinationConnection> connection;
  // Declared after the connection: it stops before the connection goes.
  std::unique_ptr<Service::CSenderThread> sender;
};

// The process-wide service: the selected transport beside the built-in drum,
// and every client and port handed out (a handle that is not among them is
// refused rather than followed).
class CService {
public:
  static CService& Get() {
    static CService service;
    return service;
  }

  std::mutex m_mutex;

  EMIDIApi Selected() {
    if (!m_selectedKnown) {
      const char* text = std::getenv("TAMVEX_MIDI_API");
      if (!text || !ParseMIDIApi(text, &m_selected)) {
        m_selected = EMIDIApi::kAuto;
      }
      m_selectedKnown = true;
    }
    return m_selected;
  }

  bool Select(EMIDIApi api) {
    if (!m_clients.empty()) {
      return false;
    }
    m_selected = api;
    m_selectedKnown = true;
    m_transport.reset();
    m_probed = false;
    return true;
  }

  // The selected transport, made on first use. While it is not usable it is
  // looked for again, not more than once a second.
  CRtMidiBackend* Transport() {
    const EMIDIApi api = Selected();
    if (m_transport || api == EMIDIApi::kBuiltin) {
      return m_transport.get();
    }
    const auto now = std::chrono::steady_clock::now();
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
      m_transport = CRtMidiBackend::Create(api);
    }
    return m_transport.get();
  }

  uint32_t Count(bool sources) {
    CRtMidiBackend* transport = Transport();
    uint32_t count = sources ? m_builtin.GetSourceCount() : m_builtin.GetDestinationCount();
    if (transport) {
      count += sources ? transport->GetSourceCount() : transport->GetDestinationCount();
    }
    return count;
  }

  // The transport that holds the endpoint and the endpoint's index there.
  IBackend* Resolve(MIDIEndpointRef endpoint, bool source, uint32_t* index) {
    if (endpoint == 0 || ((endpoint & kDestinationFlag) != 0) == source) {
      return nullptr;
    }
    uint32_t at = (endpoint & ~kDestinationFlag) - 1;
    CRtMidiBackend* transport = Transport();
    if (transport) {
      const uint32_t count =
          source ? transport->GetSourceCount() : transport->GetDestinationCount();
      if (at < count) {
        *index = at;
        return transport;
      }
      at -= count;
    }
    const uint32_t builtin = source ? m_builtin.GetSourceCount() : m_builtin.GetDestinationCount();
    if (at < builtin) {
      *index = at;
      return &m_builtin;
    }
    return nullptr;
  }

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
    if ((*found)->connection) {
      return kMIDIStatusOpenFailed;
    }
    *backend = Resolve(endpoint, source, index);
    return *backend ? kMIDIStatusOK : kMIDIStatusNoEndpoint;
  }

  // A new port of a live client.
  template <typename TMake>
  MIDIStatus AddPort(MIDIClientRef client, MIDIPortRef* outPort, TMake make) {
    if (!m_clients.count(client)) {
      return kMIDIStatusInvalidClient;
    }
    MIDIPort* port = make();
    m_ports.insert(port);
    *outPort = port;
    return kMIDIStatusOK;
  }

  void DisposePort(MIDIPortRef port) {
    m_ports.erase(port);
    delete port;
  }

  std::set<MIDIClient*> m_clients;
  std::set<MIDIPort*> m_ports;
  CBuiltinBackend m_builtin;

private:
  CService() = default;
  ~CService() {
    for (MIDIPort* port : m_ports) {
      delete port;
    }
    for (MIDIClient* client : m_clients) {
      delete client;
    }
  }

  EMIDIApi m_selected = EMIDIApi::kAuto;
  bool m_selectedKnown = false;
  std::unique_ptr<CRtMidiBackend> m_transport;
  bool m_probed = false;
  std::chrono::steady_clock::time_point m_lastProbe;
};

}  // namespace

MIDIStatus MIDIClientCreate(const char* name, MIDINotifyProc notifyProc, void* notifyRefCon,
                            MIDIClientRef* outClient) {
  if (!outClient) {
    return kMIDIStatusInvalidArgument;
  }
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  auto* client = new MIDIClient{name ? name : "", notifyProc, notifyRefCon};
  service.m_clients.insert(client);
  *outClient = client;
  return kMIDIStatusOK;
}

MIDIStatus MIDIClientDispose(MIDIClientRef client) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  if (!service.m_clients.count(client)) {
    return kMIDIStatusInvalidClient;
  }
  // Ports go with their client.
  for (auto it = service.m_ports.begin(); it != service.m_ports.end();) {
    MIDIPort* port = *it;
    ++it;
    if (port->client == client) {
      service.DisposePort(port);
    }
  }
  service.m_clients.erase(client);
  delete client;
  return kMIDIStatusOK;
}

MIDIStatus MIDIInputPortCreate(MIDIClientRef client, const char* portName, MIDIReadProc readProc,
                               void* refCon, MIDIPortRef* outPort) {
  if (!outPort || !readProc) {
    return kMIDIStatusInvalidArgument;
  }
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return service.AddPort(client, outPort, [&] {
    return new CInputPort(client, portName ? portName : "", readProc, refCon);
  });
}

MIDIStatus MIDIOutputPortCreate(MIDIClientRef client, const char* portName, MIDIPortRef* outPort) {
  if (!outPort) {
    return kMIDIStatusInvalidArgument;
  }
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return service.AddPort(client, outPort,
                         [&] { return new COutputPort(client, portName ? portName : ""); });
}

MIDIStatus MIDIPortDispose(MIDIPortRef port) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  if (!service.m_ports.count(port)) {
    return kMIDIStatusInvalidPort;
  }
  service.DisposePort(port);
  return kMIDIStatusOK;
}

MIDIStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  CInputPort* input = nullptr;
  IBackend* backend = nullptr;
  uint32_t index = 0;
  MIDIStatus status = service.Unconnected(port, source, true, &input, &backend, &index);
  if (status != kMIDIStatusOK) {
    return status;
  }
  // Packets may come before OpenSource returns.
  input->connRefCon = connRefCon;
  status = backend->OpenSource(index, input->client->name, input->name, *input, &input->connection);
  if (status == kMIDIStatusOK) {
    input->source = source;
  }
  return status;
}

MIDIStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  auto* input = service.FindPort<CInputPort>(port);
  if (!input) {
    return kMIDIStatusInvalidPort;
  }
  if (!input->connection || input->source != source) {
    return kMIDIStatusNotConnected;
  }
  input->connection.reset();
  input->source = 0;
  return kMIDIStatusOK;
}

MIDIStatus MIDIPortConnectDestination(MIDIPortRef port, MIDIEndpointRef destination) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  COutputPort* output = nullptr;
  IBackend* backend = nullptr;
  uint32_t index = 0;
  MIDIStatus status = service.Unconnected(port, destination, false, &output, &backend, &index);
  if (status != kMIDIStatusOK) {
    return status;
  }
  status = backend->OpenDestination(index, output->client->name, output->name, &output->connection);
  if (status == kMIDIStatusOK) {
    output->destination = destination;
    output->sender = std::make_unique<Service::CSenderThread>(*output->connection);
  }
  return status;
}

uint32_t MIDIGetNumberOfSources() {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return service.Count(true);
}

uint32_t MIDIGetNumberOfDestinations() {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return service.Count(false);
}

MIDIEndpointRef MIDIGetSource(uint32_t index) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return index < service.Count(true) ? index + 1 : 0;
}

MIDIEndpointRef MIDIGetDestination(uint32_t index) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return index < service.Count(false) ? (index + 1) | kDestinationFlag : 0;
}

MIDIStatus MIDIEndpointGetDisplayName(MIDIEndpointRef endpoint, std::string* name) {
  if (!name) {
    return kMIDIStatusInvalidArgument;
  }
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  const bool source = (endpoint & kDestinationFlag) == 0;
  uint32_t index = 0;
  IBackend* backend = service.Resolve(endpoint, source, &index);
  if (!backend) {
    return kMIDIStatusNoEndpoint;
  }
  const bool found =
      source ? backend->GetSourceName(index, name) : backend->GetDestinationName(index, name);
  return found ? kMIDIStatusOK : kMIDIStatusNoEndpoint;
}

MIDIStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* list) {
  if (!list) {
    return kMIDIStatusInvalidArgument;
  }
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  auto* output = service.FindPort<COutputPort>(port);
  if (!output) {
    return kMIDIStatusInvalidPort;
  }
  if (!output->connection || output->destination != destination) {
    return kMIDIStatusNotConnected;
  }
  MIDIStatus result = kMIDIStatusOK;
  for (uint32_t i = 0; i < list->numPackets; ++i) {
    const MIDIPacket& packet = list->packet[i];
    Service::TimePoint done;
    const MIDIStatus status = output->connection->Send(packet.data, packet.length, &done);
    if (result == kMIDIStatusOK) {
      result = status;
    }
  }
  return result;
}

MIDIStatus MIDISendSysex(MIDIPortRef port, MIDISysexSendRequest* request) {
  if (!request || (request->bytesToSend > 0 && !request->data)) {
    return kMIDIStatusInvalidArgument;
  }
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  auto* output = service.FindPort<COutputPort>(port);
  if (!output) {
    return kMIDIStatusInvalidPort;
  }
  if (!output->connection || output->destination != request->destination) {
    return kMIDIStatusNotConnected;
  }
  output->sender->Queue(request);
  return kMIDIStatusOK;
}

MIDIStatus MIDIRestart() {
  return kMIDIStatusOK;
}

int MIDIGetClientCount() {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return static_cast<int>(service.m_clients.size());
}

const char* GetMIDIApiName(EMIDIApi api) {
  switch (api) {
    case EMIDIApi::kAlsa:
      return "alsa";
    case EMIDIApi::kJack:
      return "jack";
    case EMIDIApi::kBuiltin:
      return "builtin";
    case EMIDIApi::kAuto:
      break;
  }
  return "auto";
}

bool ParseMIDIApi(const std::string& text, EMIDIApi* api) {
  for (EMIDIApi candidate : kMIDIApis) {
    if (text == GetMIDIApiName(candidate)) {
      *api = candidate;
      return true;
    }
  }
  return false;
}

EMIDIApi GetSelectedMIDIApi() {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return service.Selected();
}

bool SelectMIDIApi(EMIDIApi api) {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  return service.Select(api);
}

EMIDIApi GetActiveMIDIApi() {
  CService& service = CService::Get();
  std::lock_guard<std::mutex> lock(service.m_mutex);
  CRtMidiBackend* transport = service.Transport();
  return transport ? transport->GetApi() : EMIDIApi::kBuiltin;
}

Emulator::CDrum& GetBuiltinDrum() {
  CService& service = CService::Get();
  return service.m_builtin.GetDrum();
}

}  // namespace MIDI
}  // namespace Ivra
