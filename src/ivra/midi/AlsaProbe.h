#pragma once

#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// What opening the ALSA sequencer tells.
enum class EAlsaSequencer {
  kAbsent,   // no sequencer device on this machine (or no sound at all)
  kRefused,  // it is there but refuses us: the user is not in the audio group
  kUsable,
};

// From snd_seq_open's result (0 or a negative errno).
EAlsaSequencer ClassifyAlsaOpen(int result);

// Opens the sequencer once, quietly, and closes it again; *error gets
// snd_seq_open's result.
EAlsaSequencer ProbeAlsaSequencer(int* error = nullptr);

// The transport an auto choice takes: ALSA whenever the sequencer exists,
// also when it refuses us (its failures then say why, rather than JACK's
// ports appearing in its place without a word), else JACK when a server
// runs, else none (kBuiltin).
EMIDIApi ChooseAutoMIDIApi(EAlsaSequencer alsa, bool jackRunning);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
