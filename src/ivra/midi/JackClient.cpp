#include "ivra/midi/JackClient.h"

#include <jack/jack.h>

namespace Ivra {
namespace MIDI {
namespace Service {

void CloseJackClient(jack_client_t* client) {
  if (!client) {
    return;
  }
  // Deactivating takes the client out of the graph (and drops its
  // connections); activating it again is the round trip through its
  // notification thread. A server that has gone answers neither, and the
  // close below is all there is left to do.
  jack_deactivate(client);
  jack_activate(client);
  jack_client_close(client);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
