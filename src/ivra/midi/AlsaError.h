#pragma once

#include <string>

namespace Ivra {
namespace MIDI {
namespace Service {

// Where an ALSA open failed: opening the sequencer itself (/dev/snd/seq),
// or connecting to the port chosen.
enum class EAlsaStep {
  kSequencer,
  kPort,
};

// Why the step failed, for the user, from alsa-lib's result (a negative
// errno): "Permission denied (is the user in the audio group?)" when the
// sequencer refuses us, "the port is busy" when another program holds it,
// "the port is gone" when nothing is at its address any more, and alsa-lib's
// own text for anything else.
std::string AlsaErrorReason(EAlsaStep step, int error);

// The whole text of a port that did not open, naming it:
// "MIDI in "UM-ONE:UM-ONE MIDI 1": the port is busy (another program holds it)".
std::string AlsaOpenFailure(bool source, const std::string& name, EAlsaStep step, int error);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
