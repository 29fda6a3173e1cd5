#pragma once

#include "ivra/midi/MIDIService.h"

// The one MIDI client that every input and output of the process shares, and
// the number of its holders. Main thread only, hence no lock.

namespace Ivra {
namespace MIDI {

// Hands out the shared client, creating it for the first holder. A failed
// creation leaves no holder, so the next caller tries again.
MIDIStatus ClientCreate(MIDIClientRef* client);
// Gives one hold back and returns the holders left; the last one disposes
// of the client (and if that fails the client stays, with one holder).
int ClientDispose();
// The holders now.
int ClientGetCount();

}  // namespace MIDI
}  // namespace Ivra
