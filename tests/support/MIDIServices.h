#pragma once

// For tests that need a real MIDI service. A JACK test begins with
// TAMVEX_REQUIRE_JACK(): it skips when no JACK server runs, and fails instead
// when TAMVEX_TEST_REQUIRE_SERVICES=1 (scripts/test, which starts one).

namespace TamvexTest {

bool JackIsRunning();
bool ServicesRequired();

}  // namespace TamvexTest

#define TAMVEX_REQUIRE_JACK()                                                                \
  do {                                                                                       \
    if (!TamvexTest::JackIsRunning()) {                                                      \
      if (TamvexTest::ServicesRequired()) {                                                  \
        FAIL() << "no JACK server answers (JACK_DEFAULT_SERVER), and services are required"; \
      }                                                                                      \
      GTEST_SKIP() << "no JACK server runs";                                                 \
    }                                                                                        \
  } while (0)
