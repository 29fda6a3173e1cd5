#include "ivra/midi/RtMidiBackend.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "ivra/midi/AlsaProbe.h"
#include "ivra/midi/JackClient.h"
#include "ivra/midi/PacketRelay.h"

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

void QuietJack(const char*) {}
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Both libraries print their own complaints (a missing sequencer device, a
// server that does not answer) unless told otherwise; a missing service must
// read as no devices, with nothing on the console.
void SilenceLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    snd_lib_error_set_handler(QuietAlsa);
  });
}

// A client name no other client of any process has had: libjack names a
// client's semaphore after the client, and a name that comes back while the
// server still tells others of its last holder can make the next open fail.
std::string FreshJackName(const std::string& base) {
  static std::atomic<unsigned> count{0};
  return base + "-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

std::string ProgramName() {
  const char* name = program_invocation_short_name;
  return name && *name ? name : "tamvex";
}

}  // namespace

// JACK: a port of the receiving client.
class CRtMidiBackend::CJackSource : public ISourceConnection {
public:
  CJackSource(CRtMidiBackend& backend, IPacketSink& sink) : m_backend(backend), m_relay(sink) {}
  ~CJackSource() override {
    // Out of the real-time thread's table before the port and the relay go.
    if (m_port) {
      m_backend.Detach(m_backend.m_jackIn, m_backend.m_jackSources, this);
      jack_port_unregister(m_backend.m_jackIn.client, m_port);
    }
    m_relay.Stop();
  }

  // Called on JACK's real-time thread: copies every event of the period into
  // the relay; nothing else. Message boundaries are the reassembler's
  // business, so events go on as they came.
  void Process(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(m_port, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) == 0) {
        m_relay.Push(event.buffer, event.size, NowNanoseconds());
      }
    }
  }

  CRtMidiBackend& m_backend;
  CPacketRelay m_relay;
  jack_port_t* m_port = nullptr;
};

// JACK: a port of the sending client. Whole messages wait in a ring, each
// behind its length, until the next period takes them.
class CRtMidiBackend::CJackDestination : public IDestinationConnection {
public:
  explicit CJackDestination(CRtMidiBackend& backend)
      : m_backend(backend), m_ring(jack_ringbuffer_create(kRingBytes)) {}
  ~CJackDestination() override {
    if (m_port) {
      m_backend.Detach(m_backend.m_jackOut, m_backend.m_jackDestinations, this);
      jack_port_unregister(m_backend.m_jackOut.client, m_port);
    }
    if (m_ring) {
      jack_ringbuffer_free(m_ring);
    }
  }

  MIDIStatus Send(const uint8_t* data, size_t length, TimePoint* done) override {
    // The main thread (short messages) and the sender thread (System
    // Exclusive) both write; the ring takes one writer at a time.
    std::lock_guard<std::mutex> lock(m_mutex);
    *done = std::chrono::steady_clock::now();
    const uint32_t size = static_cast<uint32_t>(length);
    if (!m_ring || length == 0 || length > kRingBytes ||
        jack_ringbuffer_write_space(m_ring) < sizeof size + length) {
      return kMIDIStatusSendFailed;
    }
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(data), length);
    return kMIDIStatusOK;
  }

  // Called on JACK's real-time thread: moves whole messages from the ring
  // into the period's buffer while they fit; the rest waits for the next one.
  void Process(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(m_port, frames);
    jack_midi_clear_buffer(buffer);
    uint32_t size = 0;
    while (jack_ringbuffer_peek(m_ring, reinterpret_cast<char*>(&size), sizeof size) ==
               sizeof size &&
           jack_ringbuffer_read_space(m_ring) >= sizeof size + size) {
      if (size > jack_midi_max_event_size(buffer) && jack_midi_get_event_count(buffer) == 0) {
        // Larger than any period's buffer: it would stop everything behind
        // it for good. A cable that cannot carry a message loses it too.
        jack_ringbuffer_read_advance(m_ring, sizeof size + size);
        continue;
      }
      jack_midi_data_t* place = jack_midi_event_reserve(buffer, 0, size);
      if (!place) {
        break;
      }
      jack_ringbuffer_read_advance(m_ring, sizeof size);
      jack_ringbuffer_read(m_ring, reinterpret_cast<char*>(place), size);
    }
  }

  static constexpr size_t kRingBytes = 1u << 16;

  CRtMidiBackend& m_backend;
  std::mutex m_mutex;
  jack_ringbuffer_t* m_ring;
  jack_port_t* m_port = nullptr;
};

bool CRtMidiBackend::IsUsable(EMIDIApi api) {
  SilenceLibraries();
  if (api == EMIDIApi::kAlsa) {
    return ProbeAlsaSequencer() == EAlsaSequencer::kUsable;
  }
  if (api == EMIDIApi::kJack) {
    jack_status_t status;
    jack_client_t* client =
        jack_client_open(FreshJackName("tamvex-probe").c_str(), JackNoStartServer, &status);
    if (!client) {
      return false;
    }
    CloseJackClient(client);
    return true;
  }
  return false;
}

std::unique_ptr<CRtMidiBackend> CRtMidiBackend::Create(EMIDIApi api) {
  SilenceLibraries();
  if (api == EMIDIApi::kAuto) {
    // Whether a JACK server runs is only asked when it matters: its probe
    // is a client of its own.
    const EAlsaSequencer alsa = ProbeAlsaSequencer();
    return Create(ChooseAutoMIDIApi(alsa, true) == EMIDIApi::kAlsa ? EMIDIApi::kAlsa
                                                                   : EMIDIApi::kJack);
  }
  if (api == EMIDIApi::kAlsa) {
    int error = 0;
    std::unique_ptr<CAlsaSequencer> alsa = CAlsaSequencer::Open(&error);
    if (!alsa && ClassifyAlsaOpen(error) != EAlsaSequencer::kRefused) {
      return nullptr;
    }
    return std::unique_ptr<CRtMidiBackend>(new CRtMidiBackend(api, std::move(alsa), error));
  }
  if (api != EMIDIApi::kJack) {
    return nullptr;
  }
  std::unique_ptr<CRtMidiBackend> backend(new CRtMidiBackend(api, nullptr, 0));
  // Opening the clients is the probe: without a server it fails quietly.
  if (!backend->OpenJackClient(backend->m_jackOut, ProgramName() + "-out",
                               &CRtMidiBackend::OnJackSend) ||
      !backend->OpenJackClient(backend->m_jackIn, ProgramName() + "-in",
                               &CRtMidiBackend::OnJackReceive)) {
    return nullptr;
  }
  return backend;
}

CRtMidiBackend::CRtMidiBackend(EMIDIApi api, std::unique_ptr<CAlsaSequencer> alsa, int alsaError)
    : m_api(api), m_alsa(std::move(alsa)), m_alsaError(alsaError) {}

CRtMidiBackend::~CRtMidiBackend() {
  // Every connection has gone before the transport does (the service
  // closes its ports first), so the real-time threads serve nothing now.
  CloseJackClient(m_jackIn.client);
  CloseJackClient(m_jackOut.client);
}

bool CRtMidiBackend::OpenJackClient(SJackClient& side, const std::string& name,
                                    int (*process)(uint32_t, void*)) {
  jack_status_t status;
  side.client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (!side.client) {
    return false;
  }
  side.name = jack_get_client_name(side.client);
  jack_set_process_callback(side.client, process, this);
  jack_on_shutdown(side.client, &CRtMidiBackend::OnJackShutdown, &side);
  return jack_activate(side.client) == 0;
}

// Called on the sending client's real-time thread, once per period.
int CRtMidiBackend::OnJackSend(uint32_t frames, void* self) {
  auto* backend = static_cast<CRtMidiBackend*>(self);
  backend->m_jackOut.cycle.fetch_add(1);
  for (auto& slot : backend->m_jackDestinations) {
    if (CJackDestination* destination = slot.load()) {
      destination->Process(frames);
    }
  }
  backend->m_jackOut.cycle.fetch_add(1);
  return 0;
}

// Called on the receiving client's real-time thread, once per period.
int CRtMidiBackend::OnJackReceive(uint32_t frames, void* self) {
  auto* backend = static_cast<CRtMidiBackend*>(self);
  backend->m_jackIn.cycle.fetch_add(1);
  for (auto& slot : backend->m_jackSources) {
    if (CJackSource* source = slot.load()) {
      source->Process(frames);
    }
  }
  backend->m_jackIn.cycle.fetch_add(1);
  return 0;
}

// Called on a thread of JACK's: the server has dropped the client, and its
// real-time thread runs no more periods.
void CRtMidiBackend::OnJackShutdown(void* side) {
  static_cast<SJackClient*>(side)->shutDown.store(true);
}

template <typename TConnection>
void CRtMidiBackend::Detach(SJackClient& side,
                            std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                            TConnection* connection) {
  for (auto& slot : slots) {
    TConnection* expected = connection;
    slot.compare_exchange_strong(expected, nullptr);
  }
  // A period that began before the slot was emptied may still be using the
  // connection: wait for it to end. A period lasts microseconds.
  const uint64_t cycle = side.cycle.load();
  if (cycle % 2 == 1) {
    while (side.cycle.load() == cycle && !side.shutDown.load()) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
}

void CRtMidiBackend::Settle() const {
  jack_client_t* const jack = m_jackOut.client;
  if (!jack) {
    return;
  }
  // JACK puts a new connection into effect at the start of a later process
  // cycle; what is written in the cycle running now is lost. The manager
  // sends its first query right after opening, so wait out two cycles.
  const jack_nframes_t rate = jack_get_sample_rate(jack);
  const jack_nframes_t frames = jack_get_buffer_size(jack);
  const auto cycle = std::chrono::microseconds(rate > 0 ? 1000000LL * frames / rate : 0);
  std::this_thread::sleep_for(2 * cycle + std::chrono::milliseconds(1));
}

std::string CRtMidiBackend::DisplayName(EMIDIApi api, const std::string& name) {
  if (api != EMIDIApi::kAlsa) {
    return name;
  }
  // Drop a trailing " <client>:<port>", both decimal numbers.
  const size_t end = name.size();
  auto digitsBefore = [&](size_t at) {
    size_t j = at;
    while (j > 0 && std::isdigit(static_cast<unsigned char>(name[j - 1]))) {
      --j;
    }
    return j;
  };
  size_t i = digitsBefore(end);
  if (i == end || i == 0 || name[i - 1] != ':') {
    return name;
  }
  const size_t colon = i - 1;
  i = digitsBefore(colon);
  if (i == colon || i == 0 || name[i - 1] != ' ') {
    return name;
  }
  return name.substr(0, i - 1);
}

// A port of one of our own JACK clients, "<client>:<port>".
bool CRtMidiBackend::IsOwnPort(const std::string& name) const {
  for (const SJackClient* side : {&m_jackOut, &m_jackIn}) {
    const std::string& own = side->name;
    if (side->client && name.size() > own.size() && name.compare(0, own.size(), own) == 0 &&
        name[own.size()] == ':') {
      return true;
    }
  }
  return false;
}

void CRtMidiBackend::List(bool sources, std::vector<std::string>* names) {
  names->clear();
  if (m_jackOut.client) {
    // Every MIDI port that sends (sources) or receives (destinations), by
    // its full name, but our own.
    const char** ports = jack_get_ports(m_jackOut.client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    for (const char** port = ports; port && *port; ++port) {
      if (!IsOwnPort(*port)) {
        names->push_back(*port);
      }
    }
    jack_free(ports);
    return;
  }
  // ALSA: the counts list the ports; a refusing sequencer lists none.
  m_alsaListing = m_alsa ? m_alsa->List() : CAlsaListing();
  for (const CAlsaListing::SEntry& entry :
       sources ? m_alsaListing.GetSources() : m_alsaListing.GetDestinations()) {
    names->push_back(entry.name);
  }
}

uint32_t CRtMidiBackend::GetSourceCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  List(true, &m_sources);
  return static_cast<uint32_t>(m_sources.size());
}

uint32_t CRtMidiBackend::GetDestinationCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  List(false, &m_destinations);
  return static_cast<uint32_t>(m_destinations.size());
}

bool CRtMidiBackend::Listed(const std::vector<std::string>& names, uint32_t index,
                            std::string* full) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (index >= names.size()) {
    return false;
  }
  *full = names[index];
  return true;
}

bool CRtMidiBackend::GetSourceName(uint32_t index, std::string* name) {
  std::string full;
  if (!Listed(m_sources, index, &full)) {
    return false;
  }
  *name = full;  // ALSA listings hold display names; JACK names stand as they are
  return true;
}

bool CRtMidiBackend::GetDestinationName(uint32_t index, std::string* name) {
  std::string full;
  if (!Listed(m_destinations, index, &full)) {
    return false;
  }
  *name = full;  // ALSA listings hold display names; JACK names stand as they are
  return true;
}

bool CRtMidiBackend::Connect(const std::string& from, const std::string& to) const {
  return jack_connect(m_jackOut.client, from.c_str(), to.c_str()) == 0;
}

int CRtMidiBackend::AlsaEntry(bool source, uint32_t index, CAlsaListing::SEntry* entry) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_alsa) {
    return m_alsaError;
  }
  const auto& entries = source ? m_alsaListing.GetSources() : m_alsaListing.GetDestinations();
  if (index >= entries.size()) {
    return -ENOENT;
  }
  *entry = entries[index];
  return 0;
}

MIDIStatus CRtMidiBackend::AlsaOpened(bool source, const std::string& name, EAlsaStep step,
                                      int result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (result >= 0) {
    m_openFailure.clear();
    return kMIDIStatusOK;
  }
  m_openFailure = AlsaOpenFailure(source, name, step, result);
  const int code = -result;
  return step == EAlsaStep::kPort &&
                 (code == ENOENT || code == EINVAL || code == ENODEV || code == ENXIO)
             ? kMIDIStatusNoEndpoint
             : kMIDIStatusOpenFailed;
}

std::string CRtMidiBackend::GetOpenFailure() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_openFailure;
}

bool CRtMidiBackend::WatchAlsa(CAlsaSequencer::FChange onChange) {
  return m_alsa && m_alsa->Watch(std::move(onChange)) == 0;
}

template <typename TConnection>
MIDIStatus CRtMidiBackend::OpenJackPort(SJackClient& side,
                                        std::array<std::atomic<TConnection*>, kJackPorts>& slots,
                                        std::unique_ptr<TConnection> connection,
                                        const std::string& full, bool source,
                                        std::unique_ptr<TConnection>* opened) {
  const char* const base = source ? "in" : "out";
  {
    // The first free name: a second stream open at the same time gets "in-2".
    std::lock_guard<std::mutex> lock(m_mutex);
    for (unsigned n = 1; n <= kJackPorts && !connection->m_port; ++n) {
      const std::string name = n == 1 ? base : std::string(base) + "-" + std::to_string(n);
      if (!jack_port_by_name(side.client, (side.name + ":" + name).c_str())) {
        connection->m_port = jack_port_register(side.client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                                source ? JackPortIsInput : JackPortIsOutput, 0);
      }
    }
  }
  if (!connection->m_port) {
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
  // By name: an index could mean another port by now, with ports coming and
  // going.
  const std::string own = jack_port_name(connection->m_port);
  if (!placed || !Connect(source ? full : own, source ? own : full)) {
    return kMIDIStatusOpenFailed;  // the connection's destructor undoes the rest
  }
  Settle();
  *opened = std::move(connection);
  return kMIDIStatusOK;
}

// The client and port names are the process's own on both transports (the
// client as the program is named, its ports "in" and "out").
MIDIStatus CRtMidiBackend::OpenSource(uint32_t index, const std::string& /*clientName*/,
                                      const std::string& /*portName*/, IPacketSink& sink,
                                      std::unique_ptr<ISourceConnection>* connection) {
  std::string full;
  if (!Listed(m_sources, index, &full)) {
    return kMIDIStatusNoEndpoint;
  }
  if (m_jackIn.client) {
    std::unique_ptr<CJackSource> opened;
    const MIDIStatus status = OpenJackPort(
        m_jackIn, m_jackSources, std::make_unique<CJackSource>(*this, sink), full, true, &opened);
    if (status == kMIDIStatusOK) {
      *connection = std::move(opened);
    }
    return status;
  }
  CAlsaListing::SEntry entry;
  const int found = AlsaEntry(true, index, &entry);
  if (found < 0) {
    return AlsaOpened(true, full, m_alsa ? EAlsaStep::kPort : EAlsaStep::kSequencer, found);
  }
  return AlsaOpened(true, entry.name, EAlsaStep::kPort,
                    m_alsa->OpenSource(entry, sink, connection));
}

MIDIStatus CRtMidiBackend::OpenDestination(uint32_t index, const std::string& /*clientName*/,
                                           const std::string& /*portName*/,
                                           std::unique_ptr<IDestinationConnection>* connection) {
  std::string full;
  if (!Listed(m_destinations, index, &full)) {
    return kMIDIStatusNoEndpoint;
  }
  if (m_jackOut.client) {
    std::unique_ptr<CJackDestination> opened;
    const MIDIStatus status =
        OpenJackPort(m_jackOut, m_jackDestinations, std::make_unique<CJackDestination>(*this), full,
                     false, &opened);
    if (status == kMIDIStatusOK) {
      *connection = std::move(opened);
    }
    return status;
  }
  CAlsaListing::SEntry entry;
  const int found = AlsaEntry(false, index, &entry);
  if (found < 0) {
    return AlsaOpened(false, full, m_alsa ? EAlsaStep::kPort : EAlsaStep::kSequencer, found);
  }
  return AlsaOpened(false, entry.name, EAlsaStep::kPort,
                    m_alsa->OpenDestination(entry, connection));
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
