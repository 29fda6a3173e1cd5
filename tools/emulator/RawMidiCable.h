#pragma once

#include <memory>
#include <string>

#include "emulator/Drum.h"
#include "emulator/VirtualPorts.h"

namespace Emulator {

// The drum on a rawmidi device (/dev/snd/midiCcDd), as a drum behind a USB
// MIDI interface: the device carries bytes, and the kernel's sequencer client
// of the card turns them into events for the computer's programs and back.
// What the drum sends leaves as the cable carries it (real-time bytes where
// they fall); what arrives is read as a byte stream, and every whole System
// Exclusive message in it goes to the drum. Both names are the device's path.
// A device that goes away (its card unplugged or unbound) is let go at once
// and opened again when it is back, as a drum stays cabled to an interface
// that is plugged out and in again.
class CRawMidiCable : public CVirtualPorts {
public:
  // Null, with the reason in *error, when the device does not open.
  static std::unique_ptr<CVirtualPorts> Open(const std::string& device, CDrum& drum,
                                             std::string* error);
};

}  // namespace Emulator
