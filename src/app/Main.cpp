#include <wx/init.h>

#include "app/App.h"
#include "app/CmdLine.h"
#include "ivra/gui/DesktopId.h"

int main(int argc, char** argv) {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "tamvex-manager");
  if (CCmdLine(argc, argv).AnswerInfoOption()) {
    return 0;
  }
  // The toolkit's entry runs the one application object: OnInit, the main
  // loop, OnExit. Its windows carry the desktop entry's id from the first.
  Ivra::SetDesktopId(TAMVEX_DESKTOP_ID);
  wxApp::SetInstance(new CApp);
  return wxEntry(argc, argv);
}
