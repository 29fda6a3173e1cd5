#pragma once

#include <chrono>

namespace Ivra {
namespace MIDI {
namespace Service {

// Every time the MIDI service waits for, in one table: how long it waits
// for each thing the server does on its own, and how often it looks while
// nothing tells it.
namespace Timings {

using namespace std::chrono_literals;

// A transport that could not be made is looked for again at most this
// often.
constexpr auto kProbeEvery = 1s;
// A server that refuses our client is asked again for this long: libjack
// names a client's socket after the client, and while the last client of
// this name (the command line run a moment ago) closes, it can remove the
// socket of ours.
constexpr auto kOpenDeadline = 2s;
constexpr auto kOpenStep = 20ms;
// A port to be opened that is not listed is waited for this long, looked
// for again at each port that comes.
constexpr auto kFindDeadline = 1s;
// A connection is tried this long while the server does not know a port of
// it yet: pipewire-jack resolves names in the connecting client's own cache
// of the graph, which learns of a port only a moment after it is
// registered, and refuses at once (EINVAL) until then; it also refuses
// (ENOENT) a link between two ports while the last link between them is
// still being taken down in the server. jackd knows at once.
constexpr auto kConnectDeadline = 2s;
constexpr auto kConnectStep = 1ms;
// A new connection carries data once two periods of ours have begun since
// it was made; waited for this long while our real-time thread has not run
// them (a client just started, a loaded machine).
constexpr auto kSettleDeadline = 500ms;
constexpr auto kPeriodStep = 200us;
// A port given back waits this long for its connections to be gone.
constexpr auto kDisconnectDeadline = 500ms;
constexpr auto kDisconnectStep = 1ms;
// A connection taken out of the real-time thread's table waits for the
// period that may still use it; a period lasts microseconds, and a server
// drops a client whose period takes far less than this.
constexpr auto kDetachDeadline = 2s;
constexpr auto kDetachStep = 100us;
// The graph is waited for this long after a change that is not a
// connection, or when the transport's periods have stopped.
constexpr auto kGraphDeadline = 200ms;
constexpr auto kGraphStep = 500us;
// While the transport has told of a change that its listing does not show
// yet, the notifier lists again this often.
constexpr auto kFollowEvery = 500us;
// A port that a notice named is looked for in the listing this long (jackd
// lists the port of a client that closes until the close has reached the
// server, a period or more after the notice; a client that only leaves the
// graph stays listed).
constexpr auto kFollowPort = 250ms;

}  // namespace Timings

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
