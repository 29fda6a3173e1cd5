#pragma once

#include <string>

#include "ivra/midi/AlsaPort.h"

namespace TamvexTest {

// A sequencer port as the ALSA listing reads it, for tests that make up the
// ports a machine shows.
inline Ivra::MIDI::Service::SAlsaPort AlsaPort(int client, int port, const std::string& clientName,
                                               const std::string& portName,
                                               const std::string& usbPath = "",
                                               bool readable = true, bool writable = true) {
  Ivra::MIDI::Service::SAlsaPort result;
  result.address = {client, port};
  result.clientName = clientName;
  result.portName = portName;
  result.usbPath = usbPath;
  result.readable = readable;
  result.writable = writable;
  return result;
}

}  // namespace TamvexTest
