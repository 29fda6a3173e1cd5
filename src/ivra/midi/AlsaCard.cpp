#include "ivra/midi/AlsaCard.h"

#include <alsa/asoundlib.h>

#include <cstdlib>

namespace Ivra {
namespace MIDI {
namespace Service {

std::string UsbPathFromCardName(const std::string& longName) {
  // "<product> at <path>, <speed> speed"; the product may hold " at " too,
  // so the last one counts.
  const size_t at = longName.rfind(" at usb-");
  if (at == std::string::npos) {
    return {};
  }
  const size_t begin = at + 4;
  size_t end = longName.find(',', begin);
  if (end == std::string::npos) {
    end = longName.size();
  }
  std::string path = longName.substr(begin, end - begin);
  while (!path.empty() && path.back() == ' ') {
    path.pop_back();
  }
  return path == "usb-" ? std::string() : path;
}

std::string ReadCardUsbPath(int card) {
  if (card < 0) {
    return {};
  }
  char* name = nullptr;
  if (snd_card_get_longname(card, &name) < 0 || !name) {
    return {};
  }
  const std::string path = UsbPathFromCardName(name);
  std::free(name);
  return path;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
