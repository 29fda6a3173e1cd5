#pragma once

// For tests that need a real MIDI service. A JACK test begins with
// TAMVEX_REQUIRE_JACK(): it skips when no JACK server runs, and fails instead
// when TAMVEX_TEST_REQUIRE_SERVICES=1 (scripts/test, which starts one). A
// server that is there but slow to answer (a loaded machine, a client of
// another test going at the same moment) is asked again until it answers or
// twenty seconds have passed.

#include <chrono>
#include <string>

namespace TamvexTest {

// One quiet probe, as the program makes it.
bool JackIsRunning();
// Probes until a server answers or the limit has passed; false with what the
// last attempt got back from libjack.
bool WaitForJack(std::chrono::milliseconds limit, std::string* why);
bool ServicesRequired();
// True when this machine has an ALSA sequencer device (/dev/snd/seq), as the
// guest of scripts/alsa-vm has.
bool AlsaSequencerIsThere();
// True when the JACK server is PipeWire's, through pw-jack
// (TAMVEX_TEST_PIPEWIRE=1, scripts/test's second pass).
bool OnPipeWire();

}  // namespace TamvexTest

#define TAMVEX_REQUIRE_JACK()                                                               \
  do {                                                                                      \
    if (!TamvexTest::ServicesRequired()) {                                                  \
      if (!TamvexTest::JackIsRunning()) {                                                   \
        GTEST_SKIP() << "no JACK server runs";                                              \
      }                                                                                     \
      break;                                                                                \
    }                                                                                       \
    std::string why;                                                                        \
    if (!TamvexTest::WaitForJack(std::chrono::seconds(20), &why)) {                         \
      FAIL() << "no JACK server answers (JACK_DEFAULT_SERVER), and services are required: " \
             << why;                                                                        \
    }                                                                                       \
  } while (0)

// An ALSA test begins with TAMVEX_REQUIRE_ALSA(): it skips without a
// sequencer, and fails instead when services are required (its ctest case
// runs it inside the guest, which has one).
#define TAMVEX_REQUIRE_ALSA()                                                            \
  do {                                                                                   \
    if (!TamvexTest::AlsaSequencerIsThere()) {                                           \
      if (TamvexTest::ServicesRequired()) {                                              \
        FAIL() << "no ALSA sequencer (/dev/snd/seq), and services are required";         \
      }                                                                                  \
      GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq)";                                \
    }                                                                                    \
  } while (0)
