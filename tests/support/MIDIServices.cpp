#include "support/MIDIServices.h"

#include <cstdlib>
#include <cstring>

#include "ivra/midi/MIDIService.h"
#include "ivra/midi/RtMidiBackend.h"

namespace TamvexTest {

bool JackIsRunning() {
  return Ivra::MIDI::Service::CRtMidiBackend::IsUsable(Ivra::MIDI::EMIDIApi::kJack);
}

bool ServicesRequired() {
  const char* value = std::getenv("TAMVEX_TEST_REQUIRE_SERVICES");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace TamvexTest
