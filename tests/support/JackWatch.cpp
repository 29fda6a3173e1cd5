#include "support/JackWatch.h"

#include <jack/jack.h>
#include <unistd.h>

namespace TamvexTest {

CJackWatch::CJackWatch() {
  const std::string name = "tvx-watch-" + std::to_string(::getpid());
  jack_status_t status;
  m_client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (m_client == nullptr) {
    return;
  }
  jack_set_xrun_callback(m_client, &CJackWatch::OnXrun, this);
  if (jack_activate(m_client) != 0) {
    jack_client_close(m_client);
    m_client = nullptr;
  }
}

CJackWatch::~CJackWatch() {
  if (m_client != nullptr) {
    jack_deactivate(m_client);
    jack_client_close(m_client);
  }
}

// Called on a thread of JACK's.
int CJackWatch::OnXrun(void* self) {
  ++static_cast<CJackWatch*>(self)->m_xruns;
  return 0;
}

bool CJackWatch::IsConnected(const std::string& port) const {
  if (m_client == nullptr) {
    return false;
  }
  jack_port_t* found = jack_port_by_name(m_client, port.c_str());
  return found != nullptr && jack_port_connected(found) > 0;
}

}  // namespace TamvexTest
