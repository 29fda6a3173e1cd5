// main for tests that need the toolkit's console application: posted events,
// queued events from other threads and one-shot timers work as in tamvex-cli.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "support/CaseServers.h"

int main(int argc, char** argv) {
  TamvexTest::UseTheServersOfThisCase();
  testing::InitGoogleTest(&argc, argv);
  wxApp::SetInstance(new wxAppConsole());
  if (!wxEntryStart(argc, argv)) {
    return 1;
  }
  wxTheApp->CallOnInit();
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
