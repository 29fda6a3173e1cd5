#pragma once

// The servers of one test case when ctest hands them out (scripts/test runs
// ctest with a resource spec of its private JACK servers or PipeWire daemons,
// "jack", and of its spare displays, "display"). A case that asks for one
// (tamvex_add_gtest(... RESOURCES jack display)) gets it alone for its run,
// so cases of the same kind run beside each other, each on its own. Called
// first thing in main, before any client or window is made; the programs the
// case starts inherit the choice.
//   jack:    CTEST_RESOURCE_GROUP_0_JACK "id:sN,..." names the N-th of
//            TAMVEX_TEST_JACK_SERVERS, which becomes JACK_DEFAULT_SERVER (or,
//            on PipeWire, TAMVEX_TEST_PIPEWIRE=1, PIPEWIRE_REMOTE: pw-jack
//            takes the daemon from it and ignores JACK's variable)
//   display: CTEST_RESOURCE_GROUP_0_DISPLAY "id:dN,..." the N-th of
//            TAMVEX_TEST_DISPLAYS, which becomes DISPLAY
// Without ctest's variables nothing changes. A variable that names no
// server ends the program with the reason.

namespace TamvexTest {

void UseTheServersOfThisCase();

}  // namespace TamvexTest
