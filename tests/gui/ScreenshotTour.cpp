// The pictures in docs/ (scripts/screenshot): every window of the program
// one after the other, as a user meets them, each captured into the folder
// TAMVEX_SCREENSHOTS names, with the tool tips and the keyboard's focus
// ring; at the display scale this process runs at. The windows are looked
// at on the way as the layout test looks at them (WindowTour.h). Not a
// test of its own: the layout test runs each window alone.
#include <gtest/gtest.h>

#include "WindowTour.h"

namespace {

using ScreenshotTour = TamvexTest::CWindowTour;

TEST_F(ScreenshotTour, EveryWindowCaptured) {
  if (!TakesPictures()) {
    GTEST_SKIP() << "TAMVEX_SCREENSHOTS names no folder for the pictures";
  }
  ConnectMainWindow();
  MainWindow();
  MainWindowDuringATransfer();
  MainWindowWithALongStatus();
  MainWindowsFocusRing();
  MainWindowsConnectionToolTip();
  MainWindowWithItsInputGone();
  PortDialog();
  BankDialogs();
  FileExistsQuestion();
  AboutBox();
  MessageLog();
  LibraryWindow();
  ErrorBox();
}

}  // namespace
