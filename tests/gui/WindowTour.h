#pragma once

// Every window of the program as a user meets it, each a step of its own, at
// the display scale this process runs at: the main window connected, during
// a transfer, with a status text too long for it and with its chosen input
// gone, the port dialog, the two bank dialogs, the File Exists question, the
// About box, the message log, the Library window with the dialog of a single
// program's send, and an error box. Each step looks at its windows: in each
// window the toolkit made, every control shows its text whole (or shortened
// by the program, with the whole text as tool tip), lies inside its parent
// and overlaps none of its neighbours. GTK warns of nothing on the way.
//
// With TAMVEX_SCREENSHOTS set to a folder, each window is also captured
// there ("<name>@<scale>x.png", window manager frame included where there is
// one), and with it the tool tips and the keyboard's focus ring, which only
// the pictures show. WindowLayoutTest.cpp runs each step as a test case;
// ScreenshotTour.cpp runs them all in one for scripts/screenshot.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>
#include <wx/toplevel.h>

#include "support/GuiTest.h"
#include "support/PrivateTempDir.h"

class CFrmMain;

namespace TamvexTest {

class CWindowTour : public GuiTest {
protected:
  void SetUpOnDisplay() override;
  void TearDownOnDisplay() override;

  // The steps, in the order a user meets the windows. Those of the main
  // window connected first connect it to the emulated drum.
  void ConnectMainWindow();
  void MainWindow();
  void MainWindowDuringATransfer();
  void MainWindowWithALongStatus();
  void MainWindowsFocusRing();
  void MainWindowsConnectionToolTip();
  void MainWindowWithItsInputGone();
  void PortDialog();
  void BankDialogs();
  void FileExistsQuestion();
  void AboutBox();
  void MessageLog();
  void LibraryWindow();
  void ErrorBox();

  bool TakesPictures() const { return !m_pictures.empty(); }

  // Waits until window is on the screen and laid out, and a while for its
  // first paint where a picture is taken.
  void Settle(wxWindow& window);
  // The X window titled title, captured as name, with its frame.
  void Capture(const std::string& name, const wxString& title);
  // A window the toolkit made: looked at, then captured.
  void Visit(const std::string& name, wxTopLevelWindow& window);
  // The pointer rests on control until GTK shows its tool tip; the picture
  // takes the screen around the window and the tip.
  void CaptureToolTip(const std::string& name, wxWindow& control);
  // The main window's controls on the backdrop's dark panels.
  void ExpectOnThePanels();
  // A native box the toolkit runs modally: captured once on the screen, then
  // answered.
  void VisitNativeBox(const std::string& name, const wxString& title, int response,
                      const std::function<void()>& show);

  int m_scale = 1;
  std::string m_pictures;
  guint m_gtkHandler = 0;
  std::vector<std::string> m_gtkWarnings;
  std::unique_ptr<CPrivateTempDir> temp;
  CFrmMain* frame = nullptr;
};

}  // namespace TamvexTest
