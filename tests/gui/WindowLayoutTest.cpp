// Each window of the program looked at on its own (WindowTour.h), at the
// display scale this process runs at: ctest runs every case at GDK_SCALE 1
// and 2.
#include <gtest/gtest.h>

#include "WindowTour.h"

namespace {

using WindowLayoutTest = TamvexTest::CWindowTour;

TEST_F(WindowLayoutTest, MainWindowConnected) {
  ConnectMainWindow();
  MainWindow();
}

TEST_F(WindowLayoutTest, MainWindowDuringATransfer) {
  MainWindowDuringATransfer();
}

TEST_F(WindowLayoutTest, MainWindowWithAStatusTooLongForIt) {
  MainWindowWithALongStatus();
}

TEST_F(WindowLayoutTest, MainWindowWithItsInputGone) {
  ConnectMainWindow();
  MainWindowsConnectionToolTip();
  MainWindowWithItsInputGone();
}

TEST_F(WindowLayoutTest, PortDialog) {
  PortDialog();
}

TEST_F(WindowLayoutTest, BankDialogs) {
  BankDialogs();
}

TEST_F(WindowLayoutTest, FileExistsQuestion) {
  FileExistsQuestion();
}

TEST_F(WindowLayoutTest, AboutBox) {
  AboutBox();
}

TEST_F(WindowLayoutTest, MessageLog) {
  MessageLog();
}

TEST_F(WindowLayoutTest, LibraryWindow) {
  ConnectMainWindow();
  LibraryWindow();
}

TEST_F(WindowLayoutTest, ErrorBox) {
  ErrorBox();
}

}  // namespace
