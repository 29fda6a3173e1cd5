#include "ivra/midi/AlsaError.h"

#include <alsa/asoundlib.h>
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// The group whose members may open the sequencer: the one its device
// belongs to (udev gives it to "audio" on Debian). A device of root's own
// group grants no group anything, so the usual one is named then.
std::string SequencerGroup() {
  struct stat device {};
  if (::stat("/dev/snd/seq", &device) == 0 && device.st_gid != 0) {
    if (const group* owner = ::getgrgid(device.st_gid)) {
      return owner->gr_name;
    }
  }
  return "audio";
}

}  // namespace

MIDIStatus AlsaOpenStatus(EAlsaStep step, int error, std::string* detail) {
  if (error >= 0) {
    return kMIDIStatusOK;
  }
  const int code = -error;
  if (step == EAlsaStep::kSequencer) {
    switch (code) {
      case EACCES:
      case EPERM:
        *detail = "is the user in the " + SequencerGroup() + " group?";
        return kMIDIStatusPermissionDenied;
      case ENOENT:
      case ENODEV:
      case ENXIO:
        *detail = "there is no ALSA sequencer (/dev/snd/seq)";
        return kMIDIStatusOpenFailed;
      default:
        break;
    }
  } else {
    switch (code) {
      case EBUSY:
        *detail = "another program holds it";
        return kMIDIStatusBusy;
      // The kernel answers a subscription to an address without a client
      // or port with EINVAL; a card unplugged while it opens, with ENODEV.
      case ENOENT:
      case ENODEV:
      case ENXIO:
      case EINVAL:
        *detail = "the port is gone";
        return kMIDIStatusNoEndpoint;
      case EPERM:
      case EACCES:
        *detail = "the port refuses connections";
        return kMIDIStatusOpenFailed;
      default:
        break;
    }
  }
  *detail = std::string("ALSA: ") + snd_strerror(error);
  return kMIDIStatusOpenFailed;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
