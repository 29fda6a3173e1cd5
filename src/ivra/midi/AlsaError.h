#pragma once

#include <string>

#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// Where an ALSA open failed: opening the sequencer itself (/dev/snd/seq),
// or connecting to the port chosen.
enum class EAlsaStep {
  kSequencer,
  kPort,
};

// The service's status for alsa-lib's result of the step (0 or a negative
// errno), and in *detail the words GetOpenFailureReason adds to it: the
// sequencer refusing us is kMIDIStatusPermissionDenied "is the user in the
// audio group?" (the group that /dev/snd/seq belongs to); a port another program holds, kMIDIStatusBusy "another
// program holds it"; nothing (or another port) at the address any more,
// kMIDIStatusNoEndpoint; anything else kMIDIStatusOpenFailed with
// alsa-lib's own text. *detail is left alone on success.
MIDIStatus AlsaOpenStatus(EAlsaStep step, int error, std::string* detail);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
