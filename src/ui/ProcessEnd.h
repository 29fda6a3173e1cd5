#pragma once

#include <functional>

#include <wx/process.h>

// A program started with wxExecute(..., wxEXEC_ASYNC, process) whose end is
// reported with its exit status, on the main event loop, without the window
// waiting for it. The object deletes itself once it has reported.
class CProcessEnd : public wxProcess {
public:
  using Ended = std::function<void(int status)>;

  explicit CProcessEnd(Ended ended);

  // Called on the main event loop once the program has ended (the toolkit
  // reaps it there); calls ended with its exit status.
  void OnTerminate(int pid, int status) override;

private:
  Ended m_ended;
};
