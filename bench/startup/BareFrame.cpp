// The yardstick of the start-up benchmark: the least a wxWidgets program on
// GTK does to show a window, a frame of the main window's size with nothing
// in it, built and linked as tamvex-manager is. "--version" ends it before
// the toolkit starts, as it ends tamvex-manager: the time to that exit is
// what loading the program and its libraries costs.
#include <cstring>

#include <wx/app.h>
#include <wx/frame.h>

namespace {

class CBareApp : public wxApp {
public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare Frame", wxDefaultPosition, wxSize(510, 310));
    frame->Show();
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    return 0;
  }
  wxApp::SetInstance(new CBareApp);
  return wxEntry(argc, argv);
}
