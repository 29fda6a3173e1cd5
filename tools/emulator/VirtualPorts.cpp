#include "emulator/VirtualPorts.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "emulator/AlsaEvent.h"
#include "emulator/CutMessage.h"
#include "ivra/midi/JackClient.h"
#include "ivra/midi/PacketRelay.h"

namespace Emulator {

namespace {

using Ivra::MIDI::MIDIPacketList;
using Ivra::MIDI::Service::CPacketRelay;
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

// One JACK client with both ports. RtMidi makes a client per port object, so a
// second one would show as "NAME-01:out"; the few JACK calls are made here.
class CJackPorts : public CVirtualPorts, private CDrum::IOutput {
public:
  CJackPorts(CDrum& drum) : m_drum(drum), m_feed(drum), m_relay(m_feed) {}

  ~CJackPorts() override {
    m_drum.SetOutput(nullptr);
    // Not a bare jack_client_close: see ivra/midi/JackClient.h.
    Ivra::MIDI::Service::CloseJackClient(m_client);
    m_relay.Stop();
    if (m_ring) {
      jack_ringbuffer_free(m_ring);
    }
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
    m_ring = jack_ringbuffer_create(1 << 20);
    if (!m_ring) {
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
  // One JACK event in the ring: this header, then its bytes.
  struct SEventHeader {
    uint32_t size;
    // The event waits for a period of its own unless it is the first of one.
    bool nextPeriod;
  };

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
    size_t needed = 0;
    for (const auto& piece : pieces) {
      needed += sizeof(SEventHeader) + piece.size();
    }
    if (jack_ringbuffer_write_space(m_ring) < needed) {
      return;  // a cable drops what it cannot carry too
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
      const SEventHeader header{static_cast<uint32_t>(pieces[i].size()), i > 0 && i % 2 == 0};
      jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&header), sizeof header);
      jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(pieces[i].data()),
                            pieces[i].size());
    }
  }

  // Called on JACK's real-time thread: copies what came in into the relay,
  // and what the drum sent into the out port; nothing else. It runs before
  // the ports are registered: a port not there yet is left alone, and what
  // the drum sent waits in the ring.
  static int OnProcess(jack_nframes_t frames, void* self) {
    auto* ports = static_cast<CJackPorts*>(self);
    if (jack_port_t* port = ports->m_in.load()) {
      void* in = jack_port_get_buffer(port, frames);
      const uint32_t count = jack_midi_get_event_count(in);
      for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, in, i) == 0) {
          ports->m_relay.Push(event.buffer, event.size, NowNanoseconds());
        }
      }
    }
    jack_port_t* const port = ports->m_out.load();
    if (!port) {
      return 0;
    }
    void* out = jack_port_get_buffer(port, frames);
    jack_midi_clear_buffer(out);
    SEventHeader header;
    bool wrote = false;
    while (jack_ringbuffer_peek(ports->m_ring, reinterpret_cast<char*>(&header), sizeof header) ==
               sizeof header &&
           jack_ringbuffer_read_space(ports->m_ring) >= sizeof header + header.size) {
      if (header.nextPeriod && wrote) {
        break;
      }
      jack_midi_data_t* place = jack_midi_event_reserve(out, 0, header.size);
      if (!place) {
        break;  // the period's buffer is full: the rest goes in the next one
      }
      jack_ringbuffer_read_advance(ports->m_ring, sizeof header);
      jack_ringbuffer_read(ports->m_ring, reinterpret_cast<char*>(place), header.size);
      wrote = true;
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
  jack_ringbuffer_t* m_ring = nullptr;
  std::string m_clientName;
};

// The drum's out port on the ALSA sequencer, written through alsa-lib: RtMidi
// sends a message only whole, so it could neither cut one into the pieces
// hardware delivers nor send the start of one that was cut off.
class CAlsaOutput {
public:
  CAlsaOutput() = default;
  ~CAlsaOutput() {
    if (m_seq) {
      snd_seq_close(m_seq);
    }
  }
  CAlsaOutput(const CAlsaOutput&) = delete;
  CAlsaOutput& operator=(const CAlsaOutput&) = delete;

  bool Open(const std::string& name) {
    if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
      m_seq = nullptr;
      return false;
    }
    if (snd_seq_set_client_name(m_seq, name.c_str()) < 0) {
      return false;
    }
    m_port =
        snd_seq_create_simple_port(m_seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    return m_port >= 0;
  }

  // Called on the drum's thread, the only one that sends: every piece goes
  // at once to every subscriber of the port.
  void Send(std::vector<std::vector<uint8_t>>& pieces) {
    for (auto& piece : pieces) {
      snd_seq_event_t event;
      if (!ToAlsaEvent(piece, &event)) {
        continue;
      }
      snd_seq_ev_set_source(&event, m_port);
      snd_seq_ev_set_subs(&event);
      snd_seq_ev_set_direct(&event);
      // A failure is a message lost on the cable; the manager's repeats are
      // there for that.
      (void)snd_seq_event_output_direct(m_seq, &event);
    }
  }

private:
  snd_seq_t* m_seq = nullptr;
  int m_port = -1;
};

// ALSA: the in port through RtMidi, the out port through alsa-lib, two
// sequencer clients of the same name, one port each.
class CAlsaPorts : public CVirtualPorts, private CDrum::IOutput {
public:
  explicit CAlsaPorts(CDrum& drum) : m_drum(drum), m_feed(drum), m_relay(m_feed) {}

  ~CAlsaPorts() override {
    m_drum.SetOutput(nullptr);
    m_input.reset();
    m_relay.Stop();
  }

  bool Open(const std::string& name, std::string* error) {
    try {
      m_input = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, name);
    } catch (const RtMidiError&) {
      *error = "the ALSA sequencer is not usable";
      return false;
    }
    m_input->setErrorCallback(&CAlsaPorts::OnError, &m_failed);
    m_input->ignoreTypes(false, true, true);
    m_input->setCallback(&CAlsaPorts::OnMessage, &m_relay);
    m_input->openVirtualPort("in");
    if (m_failed.load() || !m_output.Open(name)) {
      *error = "ALSA refused the ports";
      return false;
    }
    m_name = name;
    m_drum.SetOutput(this);
    return true;
  }

  std::string GetInName() const override { return m_name + ":in"; }
  std::string GetOutName() const override { return m_name + ":out"; }

private:
  static void OnError(RtMidiError::Type type, const std::string&, void* failed) {
    if (type != RtMidiError::DEBUG_WARNING) {
      static_cast<std::atomic<bool>*>(failed)->store(true);
    }
  }
  // Called on RtMidi's input thread: copies into the relay.
  static void OnMessage(double, std::vector<unsigned char>* message, void* relay) {
    static_cast<CPacketRelay*>(relay)->Push(message->data(), message->size(), NowNanoseconds());
  }
  // Called on the drum's thread, the only one that sends: in the pieces a
  // hardware port delivers when the drum is set to cut, else whole.
  void Drum_OnSend(const uint8_t* data, size_t length) override {
    auto pieces =
        CutMessage(data, length, m_drum.GetSettings().packetSize, ERealTimePlace::kBeforeItsPiece);
    m_output.Send(pieces);
  }

  CDrum& m_drum;
  CDrumFeed m_feed;
  CPacketRelay m_relay;
  std::atomic<bool> m_failed{false};
  std::unique_ptr<RtMidiIn> m_input;
  CAlsaOutput m_output;
  std::string m_name;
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
