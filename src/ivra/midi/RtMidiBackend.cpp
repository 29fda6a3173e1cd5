#include "ivra/midi/RtMidiBackend.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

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

RtMidi::Api ToRtMidi(EMIDIApi api) {
  return api == EMIDIApi::kAlsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

void OnRtMidiError(RtMidiError::Type type, const std::string&, void* user) {
  if (type != RtMidiError::DEBUG_WARNING) {
    static_cast<CRtMidiBackend::SErrorRecord*>(user)->failed.store(true);
  }
}

// Finds the port by its full RtMidi name in the listing of a freshly made
// RtMidi object, whose numbering may differ from the lister's.
bool FindPort(RtMidi& midi, const std::string& name, unsigned* index) {
  const unsigned count = midi.getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    if (midi.getPortName(i) == name) {
      *index = i;
      return true;
    }
  }
  return false;
}

class CSource : public ISourceConnection {
public:
  explicit CSource(IPacketSink& sink) : m_relay(sink) {}
  ~CSource() override {
    // RtMidi stops calling back before its object is gone (ALSA joins its
    // input thread, JACK closes the client); the relay goes after that.
    m_input.reset();
    m_relay.Stop();
  }

  // Called on RtMidi's input thread, for JACK its real-time thread: copies the
  // bytes into the relay and wakes it, nothing else.
  static void OnMessage(double, std::vector<unsigned char>* message, void* user) {
    static_cast<CPacketRelay*>(user)->Push(message->data(), message->size(), NowNanoseconds());
  }

  CPacketRelay m_relay;
  CRtMidiBackend::SErrorRecord m_error;
  std::unique_ptr<RtMidiIn> m_input;
};

class CDestination : public IDestinationConnection {
public:
  MIDIStatus Send(const uint8_t* data, size_t length, TimePoint* done) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error.failed.store(false);
    m_output->sendMessage(data, length);
    *done = std::chrono::steady_clock::now();
    return m_error.failed.load() ? kMIDIStatusSendFailed : kMIDIStatusOK;
  }

  std::mutex m_mutex;  // RtMidi's output is not safe to share between threads
  CRtMidiBackend::SErrorRecord m_error;
  std::unique_ptr<RtMidiOut> m_output;
};

}  // namespace

bool CRtMidiBackend::IsUsable(EMIDIApi api) {
  SilenceLibraries();
  if (api == EMIDIApi::kAlsa) {
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
      return false;
    }
    snd_seq_close(seq);
    return true;
  }
  if (api == EMIDIApi::kJack) {
    jack_status_t status;
    jack_client_t* client = jack_client_open("tamvex-probe", JackNoStartServer, &status);
    if (!client) {
      return false;
    }
    jack_client_close(client);
    return true;
  }
  return false;
}

std::unique_ptr<CRtMidiBackend> CRtMidiBackend::Create(EMIDIApi api) {
  if (!IsUsable(api)) {
    return nullptr;
  }
  std::unique_ptr<RtMidiIn> in;
  std::unique_ptr<RtMidiOut> out;
  jack_client_t* jack = nullptr;
  if (api == EMIDIApi::kJack) {
    // RtMidi's objects are active JACK clients, each one more member of the
    // graph to run every cycle; an inactive client of our own lists and
    // connects instead.
    jack_status_t status;
    jack = jack_client_open("tamvex-list", JackNoStartServer, &status);
    if (!jack) {
      return nullptr;
    }
  } else {
    try {
      in = std::make_unique<RtMidiIn>(ToRtMidi(api), "tamvex-list");
      out = std::make_unique<RtMidiOut>(ToRtMidi(api), "tamvex-list");
    } catch (const RtMidiError&) {
      return nullptr;
    }
    // Listing errors (a port gone between count and name) come back as
    // empty names; they must not reach the console.
    in->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {});
    out->setErrorCallback([](RtMidiError::Type, const std::string&, void*) {});
  }
  return std::unique_ptr<CRtMidiBackend>(
      new CRtMidiBackend(api, std::move(in), std::move(out), jack));
}

CRtMidiBackend::CRtMidiBackend(EMIDIApi api, std::unique_ptr<RtMidiIn> listerIn,
                               std::unique_ptr<RtMidiOut> listerOut, jack_client_t* jack)
    : m_api(api),
      m_listerIn(std::move(listerIn)),
      m_listerOut(std::move(listerOut)),
      m_jack(jack),
      m_ownTag("#" + std::to_string(getpid()) + ".") {}

CRtMidiBackend::~CRtMidiBackend() {
  if (m_jack) {
    jack_client_close(m_jack);
  }
}

void CRtMidiBackend::Settle() const {
  if (!m_jack) {
    return;
  }
  // JACK puts a new connection into effect at the start of a later process
  // cycle; what is written in the cycle running now is lost. The manager
  // sends its first query right after opening, so wait out two cycles.
  const jack_nframes_t rate = jack_get_sample_rate(m_jack);
  const jack_nframes_t frames = jack_get_buffer_size(m_jack);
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

// A port of one of our own JACK clients, "<client>#<pid>.<n>:<port>".
bool CRtMidiBackend::IsOwnPort(const std::string& name) const {
  const size_t colon = name.find(':');
  if (m_api != EMIDIApi::kJack || colon == std::string::npos) {
    return false;
  }
  const std::string client = name.substr(0, colon);
  size_t at = client.size();
  while (at > 0 && std::isdigit(static_cast<unsigned char>(client[at - 1]))) {
    --at;
  }
  return at < client.size() && at > m_ownTag.size() &&
         client.compare(at - m_ownTag.size(), m_ownTag.size(), m_ownTag) == 0;
}

void CRtMidiBackend::List(bool sources, std::vector<std::string>* names) {
  names->clear();
  if (m_jack) {
    // What RtMidi lists too: every MIDI port that sends (sources) or
    // receives (destinations), by its full name.
    const char** ports = jack_get_ports(m_jack, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    for (const char** port = ports; port && *port; ++port) {
      if (!IsOwnPort(*port)) {
        names->push_back(*port);
      }
    }
    jack_free(ports);
    return;
  }
  RtMidi& lister = sources ? static_cast<RtMidi&>(*m_listerIn) : static_cast<RtMidi&>(*m_listerOut);
  const unsigned count = lister.getPortCount();
  for (unsigned i = 0; i < count; ++i) {
    std::string name = lister.getPortName(i);
    if (!name.empty()) {
      names->push_back(std::move(name));
    }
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
  *name = DisplayName(m_api, full);
  return true;
}

bool CRtMidiBackend::GetDestinationName(uint32_t index, std::string* name) {
  std::string full;
  if (!Listed(m_destinations, index, &full)) {
    return false;
  }
  *name = DisplayName(m_api, full);
  return true;
}

std::string CRtMidiBackend::OwnClientName(const std::string& clientName) {
  if (m_api != EMIDIApi::kJack) {
    return clientName;
  }
  // JACK would rename a second "MIDI Client" on its own, and we could not
  // tell our port's name; a name of our own making is known and unique.
  return clientName + m_ownTag + std::to_string(++m_ownCount);
}

bool CRtMidiBackend::Connect(const std::string& from, const std::string& to) const {
  return jack_connect(m_jack, from.c_str(), to.c_str()) == 0;
}

MIDIStatus CRtMidiBackend::OpenPort(RtMidi& midi, const SErrorRecord& error,
                                    const std::string& full, const std::string& client,
                                    const std::string& portName, bool source) {
  if (m_api == EMIDIApi::kJack) {
    // RtMidi would look the port up again by its index, and with ports
    // coming and going that can be another port by then: connect by name.
    midi.openVirtualPort(portName);
    const std::string own = client + ":" + portName;
    if (error.failed.load() || !Connect(source ? full : own, source ? own : full)) {
      return kMIDIStatusOpenFailed;
    }
    Settle();
    return kMIDIStatusOK;
  }
  unsigned index = 0;
  if (!FindPort(midi, full, &index)) {
    return kMIDIStatusNoEndpoint;
  }
  midi.openPort(index, portName);
  return error.failed.load() || !midi.isPortOpen() ? kMIDIStatusOpenFailed : kMIDIStatusOK;
}

MIDIStatus CRtMidiBackend::OpenSource(uint32_t index, const std::string& clientName,
                                      const std::string& portName, IPacketSink& sink,
                                      std::unique_ptr<ISourceConnection>* connection) {
  std::string full;
  if (!Listed(m_sources, index, &full)) {
    return kMIDIStatusNoEndpoint;
  }
  const std::string client = OwnClientName(clientName);
  auto source = std::make_unique<CSource>(sink);
  try {
    source->m_input = std::make_unique<RtMidiIn>(ToRtMidi(m_api), client);
  } catch (const RtMidiError&) {
    return kMIDIStatusOpenFailed;
  }
  RtMidiIn& input = *source->m_input;
  input.setErrorCallback(OnRtMidiError, &source->m_error);
  // System Exclusive is dropped unless asked for; timing and active sensing
  // come through too. RtMidi does not keep them apart from System Exclusive:
  // its JACK input glues an event that arrives between two pieces of a
  // message into it (also an ignored type: the bytes are copied before the
  // type is looked at), and its ALSA input ends the message it holds at such
  // an event and hands the rest on as a message of its own. So every message
  // is passed on as it came, and the parser reads them as one byte stream.
  input.ignoreTypes(false, false, false);
  input.setCallback(&CSource::OnMessage, &source->m_relay);
  const MIDIStatus status = OpenPort(input, source->m_error, full, client, portName, true);
  if (status != kMIDIStatusOK) {
    return status;
  }
  *connection = std::move(source);
  return kMIDIStatusOK;
}

MIDIStatus CRtMidiBackend::OpenDestination(uint32_t index, const std::string& clientName,
                                           const std::string& portName,
                                           std::unique_ptr<IDestinationConnection>* connection) {
  std::string full;
  if (!Listed(m_destinations, index, &full)) {
    return kMIDIStatusNoEndpoint;
  }
  const std::string client = OwnClientName(clientName);
  auto destination = std::make_unique<CDestination>();
  try {
    destination->m_output = std::make_unique<RtMidiOut>(ToRtMidi(m_api), client);
  } catch (const RtMidiError&) {
    return kMIDIStatusOpenFailed;
  }
  RtMidiOut& output = *destination->m_output;
  output.setErrorCallback(OnRtMidiError, &destination->m_error);
  const MIDIStatus status = OpenPort(output, destination->m_error, full, client, portName, false);
  if (status != kMIDIStatusOK) {
    return status;
  }
  *connection = std::move(destination);
  return kMIDIStatusOK;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
