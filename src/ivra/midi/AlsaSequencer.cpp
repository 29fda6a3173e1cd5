#include "ivra/midi/AlsaSequencer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

#include "ivra/midi/AlsaCard.h"
#include "ivra/midi/AlsaClientName.h"
#include "ivra/midi/AlsaEventCoder.h"
#include "ivra/midi/PacketRelay.h"

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

constexpr unsigned kOurPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

std::string Text(const char* text) {
  return text ? text : "";
}

}  // namespace

// A connection from a source: our "in" port, subscribed from it. The
// sequencer's thread hands it the events sent to that port.
class CAlsaSequencer::CSource : public ISourceConnection {
public:
  CSource(CAlsaSequencer& owner, IPacketSink& sink) : m_owner(owner), m_relay(sink) {}
  ~CSource() override {
    if (m_port >= 0) {
      // Out of the thread's table first: once the lock is let go, the
      // thread does not hand this connection anything any more.
      m_owner.Forget(m_port, m_name, true);
      snd_seq_delete_simple_port(m_owner.m_seq, m_port);
    }
    m_relay.Stop();
  }

  // Called on the sequencer's thread, with the table's lock held: copies
  // the bytes into the relay, nothing else.
  void Receive(const snd_seq_event_t& event) {
    if (m_coder.Decode(event, &m_bytes)) {
      m_relay.Push(m_bytes.data(), m_bytes.size(), NowNanoseconds());
    }
  }

  CAlsaSequencer& m_owner;
  CPacketRelay m_relay;
  CAlsaEventCoder m_coder;
  std::vector<uint8_t> m_bytes;
  int m_port = -1;
  std::string m_name;
};

// A connection to a destination: our "out" port, subscribed to it; every
// event is sent at once to the port's subscribers.
class CAlsaSequencer::CDestination : public IDestinationConnection {
public:
  explicit CDestination(CAlsaSequencer& owner) : m_owner(owner) {}
  ~CDestination() override {
    if (m_port >= 0) {
      m_owner.Forget(m_port, m_name, false);
      snd_seq_delete_simple_port(m_owner.m_seq, m_port);
    }
  }

  MIDIStatus Send(const uint8_t* data, size_t length, TimePoint* done) override {
    // The main thread (short messages) and the sender thread (System
    // Exclusive) both send; the coder takes one message at a time.
    std::lock_guard<std::mutex> lock(m_mutex);
    const int result = m_coder.Encode(data, length, [&](snd_seq_event_t& event) {
      snd_seq_ev_set_source(&event, static_cast<unsigned char>(m_port));
      snd_seq_ev_set_subs(&event);
      snd_seq_ev_set_direct(&event);
      std::lock_guard<std::mutex> out(m_owner.m_outMutex);
      const int written = snd_seq_event_output_direct(m_owner.m_seq, &event);
      return written < 0 ? written : 0;
    });
    *done = std::chrono::steady_clock::now();
    return result < 0 ? kMIDIStatusSendFailed : kMIDIStatusOK;
  }

  CAlsaSequencer& m_owner;
  std::mutex m_mutex;
  CAlsaEventCoder m_coder;
  int m_port = -1;
  std::string m_name;
};

std::unique_ptr<CAlsaSequencer> CAlsaSequencer::Open(const std::string& name, int* error) {
  snd_seq_t* seq = nullptr;
  // Blocking: a long message waits for room in the sequencer's pool rather
  // than being refused. The thread reads only after poll has said there is
  // something to read.
  const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
  if (result < 0) {
    *error = result;
    return nullptr;
  }
  const int stopFd = eventfd(0, EFD_CLOEXEC);
  if (stopFd < 0) {
    *error = -errno;
    snd_seq_close(seq);
    return nullptr;
  }
  std::unique_ptr<CAlsaSequencer> sequencer(new CAlsaSequencer(seq, stopFd, name));
  *error = 0;
  return sequencer;
}

CAlsaSequencer::CAlsaSequencer(snd_seq_t* seq, int stopFd, const std::string& name)
    : m_seq(seq), m_ownNames(GetOwnAlsaClientNames(name)), m_stopFd(stopFd) {
  m_client = snd_seq_client_id(m_seq);
  // A suffix only when a client of that name is there already.
  std::vector<std::string> taken;
  snd_seq_client_info_t* info;
  snd_seq_client_info_alloca(&info);
  snd_seq_client_info_set_client(info, -1);
  while (snd_seq_query_next_client(m_seq, info) >= 0) {
    if (snd_seq_client_info_get_client(info) != m_client) {
      taken.push_back(Text(snd_seq_client_info_get_name(info)));
    }
  }
  m_name = FreeAlsaClientName(name, taken);
  snd_seq_set_client_name(m_seq, m_name.c_str());
  m_thread = std::thread([this] { Run(); });
}

CAlsaSequencer::~CAlsaSequencer() {
  const uint64_t one = 1;
  if (write(m_stopFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
    // An eventfd takes a write until its counter is near 2^64.
  }
  m_thread.join();
  close(m_stopFd);
  snd_seq_close(m_seq);
}

std::vector<SAlsaPort> CAlsaSequencer::ReadClient(int client) {
  std::vector<SAlsaPort> ports;
  snd_seq_client_info_t* info;
  snd_seq_client_info_alloca(&info);
  if (snd_seq_get_any_client_info(m_seq, client, info) < 0) {
    return ports;
  }
  const std::string clientName = Text(snd_seq_client_info_get_name(info));
  const std::string usbPath = ReadCardUsbPath(snd_seq_client_info_get_card(info));
  snd_seq_port_info_t* port;
  snd_seq_port_info_alloca(&port);
  snd_seq_port_info_set_client(port, client);
  snd_seq_port_info_set_port(port, -1);
  while (snd_seq_query_next_port(m_seq, port) >= 0) {
    const unsigned type = snd_seq_port_info_get_type(port);
    const unsigned caps = snd_seq_port_info_get_capability(port);
    constexpr unsigned kRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    constexpr unsigned kWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    SAlsaPort read;
    read.address = {client, snd_seq_port_info_get_port(port)};
    read.clientName = clientName;
    read.portName = Text(snd_seq_port_info_get_name(port));
    read.usbPath = usbPath;
    read.midi = (type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH |
                         SND_SEQ_PORT_TYPE_APPLICATION)) != 0 &&
                (caps & SND_SEQ_PORT_CAP_NO_EXPORT) == 0;
    read.readable = (caps & kRead) == kRead;
    read.writable = (caps & kWrite) == kWrite;
    ports.push_back(std::move(read));
  }
  return ports;
}

std::vector<SAlsaPort> CAlsaSequencer::ReadAll() {
  std::vector<SAlsaPort> ports;
  snd_seq_client_info_t* info;
  snd_seq_client_info_alloca(&info);
  snd_seq_client_info_set_client(info, -1);
  while (snd_seq_query_next_client(m_seq, info) >= 0) {
    std::vector<SAlsaPort> more = ReadClient(snd_seq_client_info_get_client(info));
    ports.insert(ports.end(), more.begin(), more.end());
  }
  return ports;
}

CAlsaListing CAlsaSequencer::List() {
  return CAlsaListing(ReadAll(), m_client, m_ownNames);
}

int CAlsaSequencer::Check(const CAlsaListing::SEntry& entry) {
  // Client numbers come back: after a replug another device may sit at the
  // address read a moment ago.
  for (const SAlsaPort& port : ReadClient(entry.port.address.client)) {
    if (port.address == entry.port.address) {
      return port.clientName == entry.port.clientName && port.portName == entry.port.portName
                 ? 0
                 : -ENOENT;
    }
  }
  return -ENOENT;
}

int CAlsaSequencer::MakePort(bool source, std::string* name) {
  const std::string base = source ? "in" : "out";
  {
    std::lock_guard<std::mutex> lock(m_portsMutex);
    *name = FreeAlsaClientName(base, m_portNames);
    m_portNames.push_back(*name);
  }
  const unsigned caps = source ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                               : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  const int port = snd_seq_create_simple_port(m_seq, name->c_str(), caps, kOurPortType);
  if (port < 0) {
    Forget(-1, *name, source);
  }
  return port;
}

void CAlsaSequencer::Forget(int port, const std::string& name, bool source) {
  std::lock_guard<std::mutex> lock(m_portsMutex);
  if (source && port >= 0) {
    m_sources.erase(port);
  }
  for (auto it = m_portNames.begin(); it != m_portNames.end(); ++it) {
    if (*it == name) {
      m_portNames.erase(it);
      break;
    }
  }
}

int CAlsaSequencer::OpenSource(const CAlsaListing::SEntry& entry, IPacketSink& sink,
                               std::unique_ptr<ISourceConnection>* connection) {
  int result = Check(entry);
  if (result < 0) {
    return result;
  }
  auto source = std::make_unique<CSource>(*this, sink);
  std::string name;
  const int port = MakePort(true, &name);
  if (port < 0) {
    return port;
  }
  source->m_port = port;
  source->m_name = name;
  {
    // Events may come as soon as the subscription stands.
    std::lock_guard<std::mutex> lock(m_portsMutex);
    m_sources[port] = source.get();
  }
  result = snd_seq_connect_from(m_seq, port, entry.port.address.client, entry.port.address.port);
  if (result < 0) {
    return result;  // the connection's destructor takes the port away again
  }
  *connection = std::move(source);
  return 0;
}

int CAlsaSequencer::OpenDestination(const CAlsaListing::SEntry& entry,
                                    std::unique_ptr<IDestinationConnection>* connection) {
  int result = Check(entry);
  if (result < 0) {
    return result;
  }
  auto destination = std::make_unique<CDestination>(*this);
  std::string name;
  const int port = MakePort(false, &name);
  if (port < 0) {
    return port;
  }
  destination->m_port = port;
  destination->m_name = name;
  result = snd_seq_connect_to(m_seq, port, entry.port.address.client, entry.port.address.port);
  if (result < 0) {
    return result;
  }
  *connection = std::move(destination);
  return 0;
}

int CAlsaSequencer::Watch(FChange onChange) {
  std::lock_guard<std::mutex> lock(m_watchMutex);
  if (!onChange) {
    m_onChange = nullptr;
    m_announce.reset();
    if (m_announcePort >= 0) {
      snd_seq_delete_simple_port(m_seq, m_announcePort);
      m_announcePort = -1;
    }
    return 0;
  }
  if (m_announcePort < 0) {
    // Hidden from every listing; it only receives.
    const int port = snd_seq_create_simple_port(m_seq, "announce",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
      return port;
    }
    const int result =
        snd_seq_connect_from(m_seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (result < 0) {
      snd_seq_delete_simple_port(m_seq, port);
      return result;
    }
    m_announcePort = port;
  }
  // Read after subscribing: news of what the reading already shows then
  // compares equal and reports nothing, and nothing between is missed.
  m_announce = std::make_unique<CAlsaAnnounce>(ReadAll(), m_client, m_ownNames);
  m_onChange = std::move(onChange);
  return 0;
}

void CAlsaSequencer::Run() {
  const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 0) + 1);
  const int given =
      snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(count), POLLIN);
  fds.resize(static_cast<size_t>(given > 0 ? given : 0) + 1);
  pollfd& stop = fds.back();
  stop = {m_stopFd, POLLIN, 0};
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (stop.revents != 0) {
      return;
    }
    // poll said there is something: the first read does not block, and
    // takes every event the sequencer holds for us into alsa-lib's buffer.
    do {
      snd_seq_event_t* event = nullptr;
      const int result = snd_seq_event_input(m_seq, &event);
      if (result == -ENOSPC) {
        // Our input overflowed and the sequencer dropped what it held: the
        // news may be lost, so the listing is read afresh.
        Resynchronise();
        continue;
      }
      if (result < 0 || !event) {
        break;
      }
      Dispatch(*event);
    } while (snd_seq_event_input_pending(m_seq, 0) > 0);
  }
}

void CAlsaSequencer::Dispatch(snd_seq_event_t& event) {
  if (event.dest.port == m_announcePort && event.source.client == SND_SEQ_CLIENT_SYSTEM) {
    std::lock_guard<std::mutex> lock(m_watchMutex);
    if (!m_announce) {
      return;
    }
    const SAlsaAnnounceEvent news{event.type, {event.data.addr.client, event.data.addr.port}};
    for (const SAlsaPortChange& change :
         m_announce->Decode(news, [this](int client) { return ReadClient(client); })) {
      m_onChange(change);
    }
    return;
  }
  std::lock_guard<std::mutex> lock(m_portsMutex);
  const auto it = m_sources.find(event.dest.port);
  if (it != m_sources.end()) {
    it->second->Receive(event);
  }
}

void CAlsaSequencer::Resynchronise() {
  std::lock_guard<std::mutex> lock(m_watchMutex);
  if (!m_announce) {
    return;
  }
  auto now = std::make_unique<CAlsaAnnounce>(ReadAll(), m_client, m_ownNames);
  for (const SAlsaPortChange& change :
       CAlsaAnnounce::Compare(m_announce->GetListing(), now->GetListing())) {
    m_onChange(change);
  }
  m_announce = std::move(now);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
