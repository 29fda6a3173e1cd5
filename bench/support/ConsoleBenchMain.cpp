/*
 * Brings wxWidgets up without a GUI, keeps one event loop active while the benchmarks run, then
 * takes everything down in reverse order.
 */
#include "support/ConsoleBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

namespace TamvexBench {

int RunOnConsoleLoop(int argc, char** argv, const std::function<void()>& registerRows) {
  wxApp::SetInstance(new wxAppConsole());
  if (!wxEntryStart(argc, argv)) {
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    // The loop is made active but not run here; leaving the block deactivates it, then deletes it,
    // while the toolkit is still up.
    wxEventLoopActivator activator(loop.get());
    if (registerRows) {
      registerRows();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}

}  // namespace TamvexBench
