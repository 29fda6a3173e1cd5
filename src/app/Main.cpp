#include <wx/init.h>

#include "app/App.h"

int main(int argc, char** argv) {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "tamvex-manager");
  // The toolkit's entry runs the one application object: OnInit, the main
  // loop, OnExit.
  wxApp::SetInstance(new CApp);
  return wxEntry(argc, argv);
}
