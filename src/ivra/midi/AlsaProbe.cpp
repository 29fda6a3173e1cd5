#include "ivra/midi/AlsaProbe.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace Ivra {
namespace MIDI {
namespace Service {

EAlsaSequencer ClassifyAlsaOpen(int result) {
  if (result >= 0) {
    return EAlsaSequencer::kUsable;
  }
  switch (-result) {
    case EACCES:
    case EPERM:
      return EAlsaSequencer::kRefused;
    default:
      // ENOENT (no /dev/snd/seq), ENODEV or ENXIO (no driver behind it), or
      // anything else that leaves nothing to use.
      return EAlsaSequencer::kAbsent;
  }
}

EAlsaSequencer ProbeAlsaSequencer(int* error) {
  snd_seq_t* seq = nullptr;
  const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  if (result >= 0) {
    snd_seq_close(seq);
  }
  if (error) {
    *error = result;
  }
  return ClassifyAlsaOpen(result);
}

EMIDIApi ChooseAutoMIDIApi(EAlsaSequencer alsa, bool jackRunning) {
  if (alsa != EAlsaSequencer::kAbsent) {
    return EMIDIApi::kAlsa;
  }
  return jackRunning ? EMIDIApi::kJack : EMIDIApi::kBuiltin;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
