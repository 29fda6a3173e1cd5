#include "emulator/VirtualPorts.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "emulator/AlsaEvent.h"
#include "emulator/CutMessage.h"
#include "ivra/midi/AlsaEventCoder.h"
#include "ivra/midi/JackClient.h"
#include "ivra/midi/JackEventRing.h"
#include "ivra/midi/PacketRelay.h"

namespace Emulator {

namespace {

using Ivra::MIDI::MIDIPacketList;
using Ivra::MIDI::Service::CAlsaEventCoder;
using Ivra::MIDI::Service::CJackEventRing;
using Ivra::MIDI::Service::CPacketRelay;
using Ivra::MIDI::Service::ForEachJackEvent;
using Ivra::MIDI::Service::IPacketSink;
using Ivra::MIDI::Service::NowNanoseconds;

// Hands every message the relay brings to the drum, on the relay's thread.
class CDrumFeed : public IPacketSink {
public:
  explicit CDrumFeed(CDrum& drum) : m_drum(drum) {}
  void Sink_OnPackets(const MIDIPacketList& list) override {
    for (uint32_t i = 0; i < list.numPackets; ++i) {
      m_drum.Receive(list.packet[i].data, list.packet[i].length);
    }
  }

private:
  CDrum& m_drum;
};

void QuietJack(const char*) {}

// One JACK client with both ports, as a bridge to a hardware drum shows.
class CJackPorts : public CVirtualPorts, private CDrum::IOutput {
public:
  CJackPorts(CDrum& drum) : m_drum(drum), m_feed(drum), m_relay(m_feed), m_ring(1 << 20) {}

  ~CJackPorts() override {
    m_drum.SetOutput(nullptr);
    // Not a bare jack_client_close: see ivra/midi/JackClient.h.
    Ivra::MIDI::Service::CloseJackClient(m_client);
    m_relay.Stop();
  }

  bool Open(const std::string& name, std::string* error) {
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    jack_status_t status;
    m_client = jack_client_open(
        name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
    if (!m_client) {
      // JACK tells a name in use only as a server error.
      *error = (status & JackServerFailed)
                   ? std::string("no JACK server is running")
                   : "JACK refused the client name '" + name + "' (in use?)";
      return false;
    }
    if (!m_ring.IsValid()) {
      *error = "JACK refused the ports";
      return false;
    }
    jack_set_process_callback(m_client, &CJackPorts::OnProcess, this);
    m_drum.SetOutput(this);
    if (jack_activate(m_client) != 0) {
      *error = "JACK did not activate the client";
      return false;
    }
    // The ports come only once the client runs: other clients are told of
    // a port when it is registered, and a manager that finds both listed
    // connects and sends at once, which the server refuses for the ports of
    // a client that is not active yet. The in port is there before the out
    // port is, so a request can only come once both are.
    jack_port_t* in =
        jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    m_in.store(in);
    jack_port_t* out =
        in ? jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0)
           : nullptr;
    m_out.store(out);
    if (!in || !out) {
      *error = "JACK refused the ports";
      return false;
    }
    m_clientName = jack_get_client_name(m_client);
    return true;
  }

  std::string GetInName() const override { return m_clientName + ":in"; }
  std::string GetOutName() const override { return m_clientName + ":out"; }

private:
  // Called on the drum's thread, the ring's only writer. A message cut into
  // pieces goes two events a period, as from a bridge that hands a long
  // message over while it arrives: several events in one period and one
  // message over several.
  void Drum_OnSend(const uint8_t* data, size_t length) override {
    const unsigned pieceSize = m_drum.GetSettings().packetSize;
    std::vector<std::vector<uint8_t>> pieces;
    if (pieceSize == 0) {
      // One event, with the real-time bytes inside as the cable brought them.
      pieces.emplace_back(data, data + length);
    } else {
      pieces = CutMessage(data, length, pieceSize, ERealTimePlace::kWhereItStands);
    }
    size_t bytes = 0;
    for (const auto& piece : pieces) {
      bytes += piece.size();
    }
    if (!m_ring.HasRoom(CJackEventRing::Needed(bytes, pieces.size()))) {
      return;  // a cable drops what it cannot carry too
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      m_ring.Put(pieces[i].data(), static_cast<uint32_t>(pieces[i].size()), i > 0 && i % 2 == 0);
    }
  }

  // Called on JACK's real-time thread: copies what came in into the relay,
  // and what the drum sent into the out port; nothing else. It runs before
  // the ports are registered: a port not there yet is left alone, and what
  // the drum sent waits in the ring.
  static int OnProcess(jack_nframes_t frames, void* self) {
    auto* ports = static_cast<CJackPorts*>(self);
    if (jack_port_t* port = ports->m_in.load()) {
      ForEachJackEvent(jack_port_get_buffer(port, frames),
                       [ports](const uint8_t* data, size_t size) {
                         ports->m_relay.Push(data, size, NowNanoseconds());
                       });
    }
    if (jack_port_t* port = ports->m_out.load()) {
      ports->m_ring.Fill(jack_port_get_buffer(port, frames));
    }
    return 0;
  }

  CDrum& m_drum;
  CDrumFeed m_feed;
  CPacketRelay m_relay;
  jack_client_t* m_client = nullptr;
  // Set on the main thread while the client runs, read on JACK's.
  std::atomic<jack_port_t*> m_in{nullptr};
  std::atomic<jack_port_t*> m_out{nullptr};
  CJackEventRing m_ring;
  std::string m_clientName;
};

// ALSA: one sequencer client with both ports, as a hardware drum's card
// shows, through alsa-lib: messages cut into the pieces hardware delivers go
// out as they are, and the start of one that was cut off can be sent too.
class CAlsaPorts : public CVirtualPorts, private CDrum::IOutput {
public:
  explicit CAlsaPorts(CDrum& drum) : m_drum(drum) {}

  ~CAlsaPorts() override {
    m_drum.SetOutput(nullptr);
    if (m_thread.joinable()) {
      const uint64_t one = 1;
      if (write(m_stopFd, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
        // An eventfd takes a write until its counter is near 2^64.
      }
      m_thread.join();
    }
    if (m_stopFd >= 0) {
      close(m_stopFd);
    }
    if (m_seq) {
      snd_seq_close(m_seq);
    }
  }
  CAlsaPorts(const CAlsaPorts&) = delete;
  CAlsaPorts& operator=(const CAlsaPorts&) = delete;

  bool Open(const std::string& name, std::string* error) {
    // Blocking: a long reply waits for room in the sequencer's pool rather
    // than being refused. The thread reads only after poll has said there
    // is something to read.
    if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
      m_seq = nullptr;
      *error = "the ALSA sequencer is not usable";
      return false;
    }
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0 || snd_seq_set_client_name(m_seq, name.c_str()) < 0) {
      *error = "ALSA refused the ports";
      return false;
    }
    // The in port before the out port: a manager that finds both listed
    // sends at once.
    m_inPort = snd_seq_create_simple_port(
        m_seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    m_outPort = m_inPort < 0 ? -1
                             : snd_seq_create_simple_port(
                                   m_seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (m_outPort < 0) {
      *error = "ALSA refused the ports";
      return false;
    }
    m_name = name;
    m_thread = std::thread([this] { Run(); });
    m_drum.SetOutput(this);
    return true;
  }

  std::string GetInName() const override { return m_name + ":in"; }
  std::string GetOutName() const override { return m_name + ":out"; }

private:
  // The sequencer's thread: waits on the sequencer (no periodic wake-up)
  // until the stop descriptor is written.
  void Run() {
    const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count > 0 ? count : 0) + 1);
    const int given =
        snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(count), POLLIN);
    fds.resize(static_cast<size_t>(given > 0 ? given : 0) + 1);
    fds.back() = {m_stopFd, POLLIN, 0};
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return;
      }
      if (fds.back().revents != 0) {
        return;
      }
      // poll said there is something: the first read does not block.
      do {
        snd_seq_event_t* event = nullptr;
        const int result = snd_seq_event_input(m_seq, &event);
        if (result == -ENOSPC) {
          // The sequencer dropped what it held for us: the message being
          // joined has lost a piece.
          m_message.clear();
          continue;
        }
        if (result < 0 || !event) {
          break;
        }
        Receive(*event);
      } while (snd_seq_event_input_pending(m_seq, 0) > 0);
    }
  }

  // Called on the sequencer's thread: the pieces of a System Exclusive
  // message go to the drum joined, as the drum's own input buffer joins
  // them; real-time bytes between them are passed over, and any other
  // message ends an unfinished one.
  void Receive(const snd_seq_event_t& event) {
    if (event.dest.port != m_inPort || !m_coder.Decode(event, &m_bytes) || m_bytes.empty()) {
      return;
    }
    if (event.type != SND_SEQ_EVENT_SYSEX) {
      if (m_bytes[0] < 0xF8) {
        m_message.clear();
      }
      return;
    }
    if (m_bytes[0] == 0xF0) {
      m_message.clear();
    } else if (m_message.empty()) {
      return;  // the rest of a message whose start was lost
    }
    m_message.insert(m_message.end(), m_bytes.begin(), m_bytes.end());
    if (m_message.back() == 0xF7) {
      m_drum.Receive(m_message.data(), m_message.size());
      m_message.clear();
    }
  }

  // Called on the drum's thread, the only one that sends: in the pieces a
  // hardware port delivers when the drum is set to cut, else whole; every
  // piece goes at once to every subscriber of the out port.
  void Drum_OnSend(const uint8_t* data, size_t length) override {
    auto pieces =
        CutMessage(data, length, m_drum.GetSettings().packetSize, ERealTimePlace::kBeforeItsPiece);
    for (auto& piece : pieces) {
      snd_seq_event_t event;
      if (!ToAlsaEvent(piece, &event)) {
        continue;
      }
      snd_seq_ev_set_source(&event, m_outPort);
      snd_seq_ev_set_subs(&event);
      snd_seq_ev_set_direct(&event);
      // A failure is a message lost on the cable; the manager's repeats are
      // there for that.
      (void)snd_seq_event_output_direct(m_seq, &event);
    }
  }

  CDrum& m_drum;
  snd_seq_t* m_seq = nullptr;
  int m_stopFd = -1;
  int m_inPort = -1;
  int m_outPort = -1;
  std::string m_name;
  // The sequencer thread's own.
  CAlsaEventCoder m_coder;
  std::vector<uint8_t> m_bytes;
  std::vector<uint8_t> m_message;
  std::thread m_thread;  // last: it starts once everything else is there
};

}  // namespace

std::unique_ptr<CVirtualPorts> CVirtualPorts::Open(Ivra::MIDI::EMIDIApi api,
                                                   const std::string& name, CDrum& drum,
                                                   std::string* error) {
  if (api == Ivra::MIDI::EMIDIApi::kJack) {
    auto ports = std::make_unique<CJackPorts>(drum);
    if (!ports->Open(name, error)) {
      return nullptr;
    }
    return ports;
  }
  auto ports = std::make_unique<CAlsaPorts>(drum);
  if (!ports->Open(name, error)) {
    return nullptr;
  }
  return ports;
}

}  // namespace Emulator
