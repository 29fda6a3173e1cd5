#include "ivra/midi/JackClient.h"

#include <jack/jack.h>

#include <vector>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// Every port the client has registered (listed first, then let go: the
// listing is the library's own memory).
void UnregisterOwnPorts(jack_client_t* client) {
  std::vector<jack_port_t*> own;
  const char** names = jack_get_ports(client, nullptr, nullptr, 0);
  for (const char** name = names; name && *name; ++name) {
    jack_port_t* const port = jack_port_by_name(client, *name);
    if (port && jack_port_is_mine(client, port)) {
      own.push_back(port);
    }
  }
  jack_free(names);
  for (jack_port_t* port : own) {
    jack_port_unregister(client, port);
  }
}

}  // namespace

void CloseJackClient(jack_client_t* client) {
  if (!client) {
    return;
  }
  // Deactivating takes the client out of the graph (and drops its
  // connections); the other clients are told its ports have gone. From
  // then on its periods and callbacks stop; the ports go too, so that no
  // other client lists them while the close is under way, nor sees them
  // again when the client is activated once more below (a client not in
  // the graph gets no notices that walk its ports, so they may go now).
  // Activating is the round trip through its notification thread; without
  // a process callback the server leaves the client out of the graph, so
  // that no period waits for a client that is closing, and the latency
  // notices of the graph's changes meanwhile, which the server sends every
  // client in the graph and waits for, do not go to it. A server that has
  // gone answers none of it, and the close below is all there is left to do.
  jack_deactivate(client);
  jack_set_process_callback(client, nullptr, nullptr);
  UnregisterOwnPorts(client);
  jack_activate(client);
  jack_client_close(client);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
