/*
 * Turns the progress calls of a run into console output and keeps the run's outcome for whoever
 * asks afterwards. A status or step text is only stored; it appears with the next progress report,
 * whose return value also carries a cancel request back to the caller.
 */
#include "cli/ConsoleProgress.h"

#include <string>

namespace Cli {

namespace {
constexpr int kBarWidth = 30;
}

CConsoleProgress::CConsoleProgress(std::FILE* out, bool terminal, std::function<void()> onReady)
    : m_out(out), m_terminal(terminal), m_onReady(std::move(onReady)) {}

void CConsoleProgress::SetStatusLabel(const wxString& text) {
  m_status = text;
  m_step.clear();
}

// The command line has no message box: the failure is reported once, when
// the run has ended.
void CConsoleProgress::ShowDialog(const wxString&, const wxString& message, EDlgMode mode) {
  if (mode == kDlgError) {
    m_failed = true;
    m_failure = message;
  }
}

bool CConsoleProgress::SetProgress(float percent) {
  const int whole = static_cast<int>(percent);
  const wxString& lead = m_step.empty() ? m_status : m_step;
  if (m_terminal) {
    // For 0 to 100 the two parts add up to kBarWidth: 50 gives 15 and 15, 99 rounds down to 29 and
    // 1.
    const int filled = whole * kBarWidth / 100;
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '-');
    std::fprintf(m_out, "\r%s [%s] %3d%%", static_cast<const char*>(lead.utf8_str()), bar.c_str(),
                 whole);
    m_barShown = true;
  } else {
    std::fprintf(m_out, "%s %d%%\n", static_cast<const char*>(lead.utf8_str()), whole);
  }
  std::fflush(m_out);
  if (m_cancelRequested) {
    // The request is used up by one report, while m_cancelled stays set for the end of the run.
    m_cancelRequested = false;
    m_cancelled = true;
    return true;
  }
  return false;
}

void CConsoleProgress::OnBusy() {
  m_busy = true;
}

void CConsoleProgress::OnReady() {
  // The bar's line is closed and the end noted before the callback, which may print or query this
  // object.
  EndBar();
  m_ended = true;
  if (m_onReady) {
    m_onReady();
  }
}

void CConsoleProgress::EndBar() {
  if (m_barShown) {
    std::fputc('\n', m_out);
    std::fflush(m_out);
    m_barShown = false;
  }
}

}  // namespace Cli
