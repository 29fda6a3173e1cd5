#pragma once

#include <memory>
#include <string>

#include "emulator/Drum.h"
#include "emulator/Options.h"

namespace Emulator {

// The drum on two virtual ports of a MIDI service, NAME:in and NAME:out, for
// any client of that service to connect to. Messages that arrive go to the
// drum; its replies leave through the out port.
class CVirtualPorts {
public:
  virtual ~CVirtualPorts() = default;
  // The names other clients see.
  virtual std::string GetInName() const = 0;
  virtual std::string GetOutName() const = 0;

  // Null, with the reason in *error, when the service is not there or refuses
  // the ports. api is kAlsa or kJack.
  static std::unique_ptr<CVirtualPorts> Open(Ivra::MIDI::EMIDIApi api, const std::string& name,
                                             CDrum& drum, std::string* error);
};

}  // namespace Emulator
