#include "ivra/midi/AlsaError.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace Ivra {
namespace MIDI {
namespace Service {

std::string AlsaErrorReason(EAlsaStep step, int error) {
  const int code = error < 0 ? -error : error;
  if (step == EAlsaStep::kSequencer) {
    switch (code) {
      case EACCES:
      case EPERM:
        return "Permission denied (is the user in the audio group?)";
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return "there is no ALSA sequencer (/dev/snd/seq)";
      default:
        break;
    }
  } else {
    switch (code) {
      case EBUSY:
        return "the port is busy (another program holds it)";
      // The kernel answers a subscription to an address without a client
      // or port with EINVAL; a card unplugged while it opens, with ENODEV.
      case ENOENT:
      case ENODEV:
      case ENXIO:
      case EINVAL:
        return "the port is gone";
      case EPERM:
      case EACCES:
        return "the port refuses connections";
      default:
        break;
    }
  }
  return snd_strerror(-code);
}

std::string AlsaOpenFailure(bool source, const std::string& name, EAlsaStep step, int error) {
  return std::string(source ? "MIDI in" : "MIDI out") + " \"" + name +
         "\": " + AlsaErrorReason(step, error);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
