#include "support/JackWatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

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
  jack_set_xrun_callback(m_client, &CJackWatch::OnXrun, this);
  jack_set_client_registration_callback(m_client, &CJackWatch::OnClient, this);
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

// Called on JACK's notification thread.
void CJackWatch::OnClient(const char* name, int registered, void* self) {
  auto* watch = static_cast<CJackWatch*>(self);
  if (registered && name) {
    std::lock_guard<std::mutex> lock(watch->m_mutex);
    watch->m_clients.push_back(name);
    watch->m_told.notify_all();
  }
}

std::vector<std::string> CJackWatch::ClientsSeen() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_clients;
}

bool CJackWatch::Fence(std::chrono::milliseconds limit) {
  if (m_client == nullptr) {
    return false;
  }
  // A client of its own, not a port of the watch's: libjack 1.9 must not
  // register or unregister a port of an active client while its
  // notification thread may walk the client's ports.
  static std::atomic<unsigned> count{0};
  const std::string name =
      "tvx-fence-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
  jack_status_t status;
  jack_client_t* fence = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (fence == nullptr) {
    return false;
  }
  // With a port and active, as every client the tests wait for is.
  if (!jack_port_register(fence, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0) ||
      jack_activate(fence) != 0) {
    Ivra::MIDI::Service::CloseJackClient(fence);
    return false;
  }
  bool heard = false;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    heard = m_told.wait_for(lock, limit, [&] {
      return std::find(m_clients.begin(), m_clients.end(), name) != m_clients.end();
    });
  }
  Ivra::MIDI::Service::CloseJackClient(fence);
  return heard;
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
  if (m_client == nullptr) {
    return false;
  }
  // pipewire-jack refuses (EINVAL) a port its client has not been told of
  // yet: a drum that has just said it is ready may not be in the watch's
  // view of the graph for a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    const int result = jack_connect(m_client, output.c_str(), jack_port_name(m_in));
    if (result == 0 || result == EEXIST) {
      return true;
    }
    if (result != EINVAL || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace TamvexTest
