#include "emulator/BuiltinDevice.h"

#include <memory>

#include "emulator/BuiltinBackend.h"

namespace Emulator {

namespace {

// Shared with the MIDI service, so that whichever of the two goes last at the
// process's end takes the drum's thread down, after the service's ports.
const std::shared_ptr<CBuiltinBackend>& DefaultBackend() {
  static const std::shared_ptr<CBuiltinBackend> backend = std::make_shared<CBuiltinBackend>();
  return backend;
}

}  // namespace

bool InstallBuiltinDevice() {
  return Ivra::MIDI::Service::SetBuiltinBackend(DefaultBackend());
}

CDrum& GetBuiltinDrum() {
  return DefaultBackend()->GetDrum();
}

}  // namespace Emulator
