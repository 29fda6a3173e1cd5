/*
 * Turns the status of a failed open into words for the user, with the transport's detail in
 * brackets after a fixed phrase, or alone when the status has no phrase.
 */
#include "ivra/midi/MIDIDevice.h"

namespace Ivra {
namespace MIDI {

std::string GetOpenFailureReason(MIDIStatus status, const std::string& detail) {
  switch (status) {
    case kMIDIStatusNoEndpoint:
      // Any detail is left out here.
      return "no such port";
    case kMIDIStatusBusy:
      return detail.empty() ? "the port is busy" : "the port is busy (" + detail + ")";
    case kMIDIStatusPermissionDenied:
      return detail.empty() ? "permission denied on the ALSA sequencer"
                            : "permission denied on the ALSA sequencer (" + detail + ")";
    default:
      break;
  }
  return detail.empty() ? "the MIDI service refused it" : detail;
}

}  // namespace MIDI
}  // namespace Ivra
