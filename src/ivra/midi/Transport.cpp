/*
 * Picks the ALSA or JACK implementation by the api value, for probing and for creation, and
 * shortens ALSA port names for display. Probing and creation install the silent handlers before
 * they touch either library. Another api value gives false or null.
 */
#include "ivra/midi/Transport.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cctype>
#include <mutex>

#include "ivra/midi/AlsaProbe.h"
#include "ivra/midi/AlsaTransport.h"
#include "ivra/midi/JackTransport.h"

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

void QuietJack(const char*) {}
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceMIDILibraries() {
  // A second thread calling at the same time waits until the handlers are in place.
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    snd_lib_error_set_handler(QuietAlsa);
  });
}

bool ITransport::IsUsable(EMIDIApi api) {
  SilenceMIDILibraries();
  if (api == EMIDIApi::kAlsa) {
    return ProbeAlsaSequencer() == EAlsaSequencer::kUsable;
  }
  if (api == EMIDIApi::kJack) {
    return CJackTransport::IsServerThere();
  }
  return false;
}

std::unique_ptr<ITransport> ITransport::Create(EMIDIApi api, const std::string& clientName) {
  SilenceMIDILibraries();
  if (api == EMIDIApi::kAlsa) {
    return CAlsaTransport::Create(clientName);
  }
  if (api == EMIDIApi::kJack) {
    return CJackTransport::Create(clientName);
  }
  return nullptr;
}

std::string ITransport::DisplayName(EMIDIApi api, const std::string& name) {
  if (api != EMIDIApi::kAlsa) {
    return name;
  }
  // Drop a trailing " <client>:<port>", both decimal numbers.
  const size_t end = name.size();
  // Gives the start of the digit run ending just before at, or at itself when there is none.
  auto digitsBefore = [&](size_t at) {
    size_t j = at;
    while (j > 0 && std::isdigit(static_cast<unsigned char>(name[j - 1]))) {
      --j;
    }
    return j;
  };
  // For "Synth 128:0" the port digits start at 10, the colon is at 9, the client digits start at
  // 6, and the first 5 characters, "Synth", remain.
  size_t i = digitsBefore(end);
  if (i == end || i == 0 || name[i - 1] != ':') {
    return name;
  }
  const size_t colon = i - 1;
  i = digitsBefore(colon);
  if (i == colon || i == 0 || name[i - 1] != ' ') {
    return name;
  }
  return name.substr(0, i - 1);
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
