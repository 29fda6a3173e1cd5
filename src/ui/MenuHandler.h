#pragma once

#include "ui/StartOptions.h"

class wxMenuBar;
class CToolBarHandler;

// Enables and disables each command's menu item and button together, by what
// the main window reports. Two groups: the MIDI commands (Setup, Test) and
// the device commands (Get Bank, Send Bank, and Back Up Drum and Restore
// Drum, which have a menu item only).
class CMenuHandler {
public:
  // Neither pointer is owned. The start-up options are not used.
  CMenuHandler(wxMenuBar* menuBar, CToolBarHandler* toolBar, const SStartOptions& config);

  void Enable_MIDI(bool enable);
  void Enable_Device(bool enable);
  void Enable_Selection(bool enable);

  void OnInit();        // before the window is first shown: Get and Send off
  void OnDisconnect();  // a new connection attempt, or the drum is unfit
  void OnConnect();     // the drum answered and is fit
  void OnBusy();        // a bank transfer starts: everything off
  void OnReady();       // a bank transfer ended, whatever its outcome

private:
  // button: null for a command without one.
  void EnableCommand(const char* menuItem, const char* button, bool enable);

  wxMenuBar* m_menuBar;
  CToolBarHandler* m_toolBar;
};
