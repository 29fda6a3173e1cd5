/*
 * Counts xruns and incoming MIDI events on JACK's threads in atomics that the test reads from its
 * own, and queries the server's ports through the same client. If set-up fails, m_client stays
 * null and the queries answer false or an empty list.
 */
#include "support/JackWatch.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include "ivra/midi/JackClient.h"

namespace TamvexTest {

CJackWatch::CJackWatch() {
  const std::string name = "tvx-watch-" + std::to_string(::getpid());
  jack_status_t status;
  m_client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (m_client == nullptr) {
    return;
  }
  m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  // Both callbacks have to be in place before jack_activate; JACK does not accept them for an
  // active client.
  jack_set_xrun_callback(m_client, &CJackWatch::OnXrun, this);
  jack_set_process_callback(m_client, &CJackWatch::OnProcess, this);
  if (!m_in || jack_activate(m_client) != 0) {
    jack_client_close(m_client);
    m_client = nullptr;
  }
}

CJackWatch::~CJackWatch() {
  Ivra::MIDI::Service::CloseJackClient(m_client);
}

// Called on a thread of JACK's.
int CJackWatch::OnXrun(void* self) {
  ++static_cast<CJackWatch*>(self)->m_xruns;
  return 0;
}

// Called on JACK's real-time thread: counts, nothing else.
int CJackWatch::OnProcess(unsigned frames, void* self) {
  auto* watch = static_cast<CJackWatch*>(self);
  watch->m_heard += jack_midi_get_event_count(jack_port_get_buffer(watch->m_in, frames));
  return 0;
}

bool CJackWatch::IsConnected(const std::string& port) const {
  if (m_client == nullptr) {
    return false;
  }
  jack_port_t* found = jack_port_by_name(m_client, port.c_str());
  // A port name the server does not know counts as not connected.
  return found != nullptr && jack_port_connected(found) > 0;
}

std::vector<std::string> CJackWatch::Ports(const std::string& pattern) const {
  std::vector<std::string> names;
  if (m_client == nullptr) {
    return names;
  }
  const char** ports = jack_get_ports(m_client, pattern.c_str(), nullptr, 0);
  // The array is null when nothing matches and otherwise ends with a null entry. The names are
  // copied because jack_free releases the array.
  for (const char** port = ports; port && *port; ++port) {
    names.push_back(*port);
  }
  jack_free(ports);
  return names;
}

bool CJackWatch::Listen(const std::string& output) {
  // Several outputs may feed the one input, and Heard then gives their sum. JACK reports an
  // existing connection as an error, so listening twice to a port returns false.
  return m_client != nullptr && jack_connect(m_client, output.c_str(), jack_port_name(m_in)) == 0;
}

}  // namespace TamvexTest
