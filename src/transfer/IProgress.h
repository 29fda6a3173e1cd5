#pragma once

#include <wx/string.h>

// The progress sink: where the engine and the transfer manager show status
// text, message boxes, transfer progress and the connection and busy state,
// and where they learn of a cancel request. The main window implements it; the
// command-line tool has its own. Every call comes on the main event loop.
//
// No virtual destructor: users hold a reference and never delete through it.
class IProgress {
public:
  enum EDlgMode {
    kDlgError = 0,  // message box with the error icon
    kDlgInfo = 1,   // message box with the information icon
  };

  // The status line shows text (one line, replacing the previous text).
  virtual void SetStatusLabel(const wxString& text) = 0;
  // A modal message box with an OK button; returns when the user closed it.
  virtual void ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) = 0;
  // Progress of the running transfer in per cent, 0 to 100. Returns true once
  // per cancel request: the caller must then stop and report the cancellation.
  virtual bool SetProgress(float percent) = 0;
  virtual void OnConnect(bool connected) = 0;
  // A transfer starts / has ended, whatever its outcome.
  virtual void OnBusy() = 0;
  virtual void OnReady() = 0;
  // The run that has just ended (a handshake, a bank transfer) sent count
  // requests again after lost or damaged replies; 0 when none. Called once
  // per run, after its outcome is on the status line. CTransmitBase::
  // GetRepeatText words it. By default nothing is shown.
  virtual void OnRepeats(unsigned count) { (void)count; }
  // The step the running transfer is at, for the status line while it runs:
  // "Getting bank 3: program 17 of 50". A step is not a message of its own:
  // the status texts before and after the run are. Empty: the step has no
  // text of its own. By default nothing is shown.
  virtual void SetProgressText(const wxString& text) { (void)text; }
  // A line for the message log beside the status texts: what a run did that
  // the status line does not say. By default it goes nowhere.
  virtual void AddMessage(const wxString& text) { (void)text; }

protected:
  ~IProgress() = default;
};
