/*
 * Gives a test its own JACK MIDI client with one input and one output. Events that come in pass
 * from OnProcess through m_relay to the relay's thread, which stores them under m_mutex and wakes
 * WaitFor. Messages going out pass from Send through m_ring to OnProcess, which writes them to the
 * port. OnProcess itself takes neither mutex.
 */
#include "support/JackPeer.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "ivra/midi/JackClient.h"

namespace TamvexTest {

CJackPeer::CJackPeer(const std::string& name)
    : m_relay(*this), m_ring(jack_ringbuffer_create(1 << 16)) {
  jack_status_t status;
  m_client = jack_client_open(
      name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
  if (!m_client) {
    return;
  }
  m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  m_out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(m_client, &CJackPeer::OnProcess, this);
  // The callback is set before activation because JACK may call it as soon as the client is
  // active. After a failure here m_client is null again, which is what IsOk and the other methods
  // test.
  if (!m_in || !m_out || jack_activate(m_client) != 0) {
    jack_client_close(m_client);
    m_client = nullptr;
    return;
  }
  m_inName = jack_port_name(m_in);
  m_outName = jack_port_name(m_out);
}

CJackPeer::~CJackPeer() {
  // The client goes first: OnProcess pushes into the relay and reads the ring, so both must
  // outlive its last call.
  Ivra::MIDI::Service::CloseJackClient(m_client);
  m_relay.Stop();
  jack_ringbuffer_free(m_ring);
}

bool CJackPeer::RenameOut(const std::string& shortName) {
  if (!m_client || jack_port_rename(m_client, m_out, shortName.c_str()) != 0) {
    return false;
  }
  // LinkToItself connects by the stored full name, so it is read back after the rename.
  m_outName = jack_port_name(m_out);
  return true;
}

bool CJackPeer::LinkToItself(bool linked) {
  if (!m_client) {
    return false;
  }
  const int result = linked ? jack_connect(m_client, m_outName.c_str(), m_inName.c_str())
                            : jack_disconnect(m_client, m_outName.c_str(), m_inName.c_str());
  return result == 0;
}

bool CJackPeer::LeaveGraph() {
  return m_client && jack_deactivate(m_client) == 0;
}

bool CJackPeer::JoinGraph() {
  return m_client && jack_activate(m_client) == 0;
}

void CJackPeer::Send(const Bytes& bytes) {
  std::lock_guard<std::mutex> lock(m_sendMutex);
  const auto size = static_cast<uint32_t>(bytes.size());
  // A message that does not fit is dropped whole, since a partial one would make the reader take
  // data for a size. Three bytes need 4 + 3 = 7 free.
  if (jack_ringbuffer_write_space(m_ring) < sizeof size + bytes.size()) {
    return;
  }
  jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&size), sizeof size);
  jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void CJackPeer::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.clear();
}

std::vector<CJackPeer::Bytes> CJackPeer::WaitFor(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // At the limit the result may hold fewer than count entries, and it may hold more when several
  // arrived together. Nothing is removed; Clear does that.
  m_arrived.wait_for(lock, limit, [&] { return m_received.size() >= count; });
  return m_received;
}

// Called on the relay's thread.
void CJackPeer::Sink_OnPackets(const Ivra::MIDI::MIDIPacketList& list) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (uint32_t i = 0; i < list.numPackets; ++i) {
    m_received.emplace_back(list.packet[i].data, list.packet[i].data + list.packet[i].length);
  }
  m_arrived.notify_all();
}

// Called on JACK's real-time thread: what came in goes to the relay, what
// the test sent goes out; nothing else.
int CJackPeer::OnProcess(uint32_t frames, void* self) {
  auto* peer = static_cast<CJackPeer*>(self);
  void* in = jack_port_get_buffer(peer->m_in, frames);
  const uint32_t count = jack_midi_get_event_count(in);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, in, i) == 0) {
      peer->m_relay.Push(event.buffer, event.size, 0);
    }
  }
  void* out = jack_port_get_buffer(peer->m_out, frames);
  // JACK wants the output buffer cleared in each period before events are reserved in it.
  jack_midi_clear_buffer(out);
  uint32_t size = 0;
  // The size is only peeked at, so a message whose bytes Send is still writing stays in the ring
  // for a later period.
  while (jack_ringbuffer_peek(peer->m_ring, reinterpret_cast<char*>(&size), sizeof size) ==
             sizeof size &&
         jack_ringbuffer_read_space(peer->m_ring) >= sizeof size + size) {
    jack_midi_data_t* place = jack_midi_event_reserve(out, 0, size);
    if (!place) {
      break;
    }
    jack_ringbuffer_read_advance(peer->m_ring, sizeof size);
    jack_ringbuffer_read(peer->m_ring, reinterpret_cast<char*>(place), size);
  }
  return 0;
}

}  // namespace TamvexTest
