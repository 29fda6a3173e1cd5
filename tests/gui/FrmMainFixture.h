#pragma once

// The main window as the application builds it, short of its MIDI side, on
// the display.
#include <chrono>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"
#include "support/GuiTest.h"
#include "ui/FrmMain.h"

class FrmMainTest : public TamvexTest::GuiTest {
protected:
  void SetUpOnDisplay() override {
    // As the application builds it, short of Run (the MIDI side).
    frame = new CFrmMain(wxGetApp(), nullptr, wxID_ANY, "Tamvex Manager", wxDefaultPosition,
                         wxDefaultSize, wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    wxTheApp->SetTopWindow(frame);
    frame->PreRun();
  }

  void TearDownOnDisplay() override {
    if (frame && !wxTheApp->IsScheduledForDestruction(frame)) {
      delete frame;
    }
    wxTheApp->ProcessIdle();  // deletes a frame that destroyed itself
  }

  template <class T>
  T* Control(const char* name) {
    return dynamic_cast<T*>(frame->FindWindow(XRCID(name)));
  }

  bool ButtonEnabled(const char* name) { return Control<wxWindow>(name)->IsEnabled(); }
  bool MenuEnabled(const char* name) { return frame->GetMenuBar()->IsEnabled(XRCID(name)); }

  void ShowAndWait() {
    frame->Show();
    using namespace std::chrono_literals;
    TamvexTest::RunEventLoopUntil([&] { return frame->IsShownOnScreen(); }, 5s);
    TamvexTest::RunEventLoopFor(200ms);
  }

  CFrmMain* frame = nullptr;
};
