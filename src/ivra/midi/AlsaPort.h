#pragma once

#include <string>

namespace Ivra {
namespace MIDI {
namespace Service {

// A port's address on the ALSA sequencer. The client number changes with
// every replug and reboot, so it is used only between a listing and the
// connection made from it, never stored.
struct SAlsaAddress {
  int client = -1;
  int port = -1;

  bool operator==(const SAlsaAddress& other) const {
    return client == other.client && port == other.port;
  }
  bool operator!=(const SAlsaAddress& other) const { return !(*this == other); }
  bool operator<(const SAlsaAddress& other) const {
    return client != other.client ? client < other.client : port < other.port;
  }
};

// One port of the sequencer as alsa-lib describes it: the facts a listing
// is made from, before any of its rules apply. The names are the bytes the
// sequencer holds, which need not be UTF-8.
struct SAlsaPort {
  SAlsaAddress address;
  std::string clientName;
  std::string portName;
  // The card's USB path ("usb-0000:00:14.0-2") when the client is a USB
  // device's card; empty otherwise.
  std::string usbPath;
  bool midi = true;      // a MIDI, synth or application port, not a timer or the like
  bool readable = true;  // it sends, and may be subscribed from: one of our sources
  bool writable = true;  // it receives, and may be subscribed to: one of our destinations
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
