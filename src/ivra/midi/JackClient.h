#pragma once

struct _jack_client;

namespace Ivra {
namespace MIDI {
namespace Service {

// Closes a JACK client of ours. libjack (jackd2 1.9.21, as in Debian 12)
// ends a client's notification thread with an asynchronous cancel. When
// another client has just come or gone, that thread may be handling the
// server's notice of it while holding the library's process-wide lock; the
// cancel then leaves the lock held for good: this process hangs in its next
// JACK call, its other clients stop reading, and the server hangs writing to
// them (or, under AddressSanitizer, the cancel lands in the allocator and a
// JACK thread crashes). So the client is first activated once more: the
// server answers an activation only after the client's notification thread
// has handled everything sent to it before, so when it returns the thread is
// back waiting, and the close finds it there. Before that, the client's
// ports are unregistered and its process callback is taken away, so that
// the activation shows other clients nothing and does not bring the client
// back into the graph: a client without a process callback is active
// without periods (no thread of its own, and none of the latency notices
// the server sends every client in the graph and waits for). Its port
// handles are not to be used again. Its other callbacks may run once more
// meanwhile: call it while what they use is still there.
void CloseJackClient(_jack_client* client);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
