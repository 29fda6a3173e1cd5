/*
 * Finds out for the tests which MIDI services they can use. The ALSA sequencer is looked for as a
 * device file and JACK is probed, once or repeatedly up to a limit, while two environment
 * variables tell what the test run demands or runs on.
 */
#include "support/MIDIServices.h"

#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ivra/midi/JackClient.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Transport.h"

namespace TamvexTest {

namespace {

void Quiet(const char*) {}

// What libjack's status bits say, for a failure message.
std::string Describe(jack_status_t status) {
  // The status is a set of bits, so several texts may be joined: JackFailure with JackServerFailed
  // gives "failure, no server answers".
  const struct {
    int bit;
    const char* text;
  } bits[] = {
      {JackFailure, "failure"},
      {JackInvalidOption, "invalid option"},
      {JackNameNotUnique, "name not unique"},
      {JackServerStarted, "server started"},
      {JackServerFailed, "no server answers"},
      {JackServerError, "server error"},
      {JackNoSuchClient, "no such client"},
      {JackLoadFailure, "load failure"},
      {JackInitFailure, "init failure"},
      {JackShmFailure, "shared memory failure"},
      {JackVersionError, "version error"},
      {JackBackendError, "backend error"},
      {JackClientZombie, "client zombie"},
  };
  std::string text;
  for (const auto& b : bits) {
    if (status & b.bit) {
      text += (text.empty() ? "" : ", ") + std::string(b.text);
    }
  }
  return text.empty() ? "no status" : text;
}

}  // namespace

bool AlsaSequencerIsThere() {
  // F_OK asks only whether the device exists, not whether this user may open it.
  return access("/dev/snd/seq", F_OK) == 0;
}

bool JackIsRunning() {
  return Ivra::MIDI::Service::ITransport::IsUsable(Ivra::MIDI::EMIDIApi::kJack);
}

bool WaitForJack(std::chrono::milliseconds limit, std::string* why) {
  // Both handlers hold for the whole process and stay in place after the return.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  // Shared by all calls, so a later wait in the same process goes on counting instead of reusing a
  // name.
  static std::atomic<unsigned> count{0};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  unsigned attempts = 0;
  for (;;) {
    ++attempts;
    // A name never used before: see FreshJackName in the MIDI service.
    const std::string name = "tvx-wait-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client) {
      Ivra::MIDI::Service::CloseJackClient(client);
      return true;
    }
    // Tested after the attempt, so even a limit of zero gets one try. An attempt under way is not
    // cut short, so the wait can outlast the limit.
    if (std::chrono::steady_clock::now() >= deadline) {
      const char* server = std::getenv("JACK_DEFAULT_SERVER");
      *why = "server '" + std::string(server ? server : "default") + "', " +
             std::to_string(attempts) + " attempts, the last: " + Describe(status);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool ServicesRequired() {
  // Exactly "1" counts; unset, empty or "true" all give false.
  const char* value = std::getenv("TAMVEX_TEST_REQUIRE_SERVICES");
  return value && std::strcmp(value, "1") == 0;
}

bool OnPipeWire() {
  const char* value = std::getenv("TAMVEX_TEST_PIPEWIRE");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace TamvexTest
