#pragma once

#include <cstdio>
#include <functional>

#include <wx/string.h>

#include "transfer/IProgress.h"

namespace Cli {

// The progress sink of the command line: one line on a terminal, redrawn in
// place and fitted to its width, and what the run's end needs to know: the
// last status text, whether a run was entered and ended, a failure's text, a
// cancel.
class CConsoleProgress final : public IProgress {
public:
  // terminal: where the progress line is drawn; null: nowhere (not a
  // terminal, or --quiet). columns tells the terminal's width at each
  // update, so that a resized window still gets one line. onReady is called
  // when a run has ended (on the main event loop, from inside the transfer
  // manager: it must not delete the manager).
  CConsoleProgress(std::FILE* terminal, std::function<unsigned()> columns,
                   std::function<void()> onReady);

  void SetStatusLabel(const wxString& text) override;
  // The step of the run ("Getting bank 3: program 17 of 50") leads the
  // progress line while it is there; empty, or a new status, gives the
  // status back the lead.
  void SetProgressText(const wxString& text) override { m_step = text; }
  void ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) override;
  bool SetProgress(float percent) override;
  void OnConnect(bool) override {}
  void OnBusy() override;
  void OnReady() override;
  void OnRepeats(unsigned count) override { m_repeats = count; }

  // Like a press of Cancel: the next progress report answers it.
  void RequestCancel() { m_cancelRequested = true; }
  // The command ended the run itself as a Cancel does (CManager::Stop).
  void MarkCancelled() { m_cancelled = true; }

  [[nodiscard]] const wxString& GetStatus() const { return m_status; }
  [[nodiscard]] bool IsBusy() const { return m_busy; }
  [[nodiscard]] bool HasEnded() const { return m_ended; }
  [[nodiscard]] bool HasFailed() const { return m_failed; }
  [[nodiscard]] const wxString& GetFailure() const { return m_failure; }
  [[nodiscard]] bool WasCancelled() const { return m_cancelled; }
  // Requests of the last run that were sent again.
  [[nodiscard]] unsigned GetRepeatCount() const { return m_repeats; }

  // Ends the progress line on the terminal, so that a message starts on a
  // line of its own.
  void EndLine();

  // "LEAD [#####-----]  50%" in fewer than columns characters, so that the
  // terminal never wraps it: the bar narrows first, then the lead is cut
  // with "...", then only the figure is left.
  [[nodiscard]] static wxString FitLine(const wxString& lead, int percent, unsigned columns);

private:
  std::FILE* m_terminal;
  std::function<unsigned()> m_columns;
  std::function<void()> m_onReady;
  wxString m_status;
  wxString m_step;
  wxString m_failure;
  bool m_busy = false;
  bool m_ended = false;
  bool m_failed = false;
  bool m_cancelRequested = false;
  bool m_cancelled = false;
  // The length of the line on the terminal now; 0 when none is drawn.
  size_t m_shown = 0;
  unsigned m_repeats = 0;
};

}  // namespace Cli
