#pragma once

#include <string>

namespace Ivra {
namespace MIDI {
namespace Service {

// The USB path in a sound card's long name, as snd-usb-audio writes it
// ("Roland UM-ONE at usb-0000:00:14.0-2, full speed" gives
// "usb-0000:00:14.0-2"); empty for a card that is not on USB. It names the
// socket, so it stays with the device across replugs into the same one.
std::string UsbPathFromCardName(const std::string& longName);

// The USB path of card number card (from the sequencer's client info);
// empty when there is none or the card cannot be read.
std::string ReadCardUsbPath(int card);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
