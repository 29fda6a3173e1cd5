#include "cli/ConsoleProgress.h"

#include <algorithm>
#include <string>

#include "cli/ConsoleOutput.h"

namespace Cli {

namespace {
constexpr size_t kBarWidth = 30;
constexpr size_t kShortestBar = 10;
}  // namespace

CConsoleProgress::CConsoleProgress(std::FILE* terminal, std::function<unsigned()> columns,
                                   std::function<void()> onReady)
    : m_terminal(terminal), m_columns(std::move(columns)), m_onReady(std::move(onReady)) {}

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

wxString CConsoleProgress::FitLine(const wxString& lead, int percent, unsigned columns) {
  // The last column stays free: a terminal that wraps at once on it would
  // leave a line per update.
  const size_t room = columns > 1 ? columns - 1 : 0;
  const wxString figure = wxString::Format("%3d%%", percent);
  // " [" and "] " around the bar.
  const size_t frame = 4;
  size_t bar = kBarWidth;
  if (lead.length() + frame + bar + figure.length() > room) {
    const size_t rest = lead.length() + frame + figure.length();
    bar = room > rest ? std::max(room - rest, kShortestBar) : kShortestBar;
  }
  wxString shown = lead;
  if (shown.length() + frame + bar + figure.length() > room) {
    const size_t fixed = frame + bar + figure.length() + 3;
    if (room <= fixed) {
      return room >= figure.length() ? figure : wxString();
    }
    shown = lead.Left(room - fixed) + "...";
  }
  const size_t filled = static_cast<size_t>(std::clamp(percent, 0, 100)) * bar / 100;
  return shown + " [" + wxString(filled, '#') + wxString(bar - filled, '-') + "] " + figure;
}

bool CConsoleProgress::SetProgress(float percent) {
  if (m_terminal) {
    const wxString& lead = m_step.empty() ? m_status : m_step;
    const wxString line = FitLine(lead, static_cast<int>(percent), m_columns ? m_columns() : 80);
    // A shorter line than the one before covers it whole.
    const size_t blank = m_shown > line.length() ? m_shown - line.length() : 0;
    PutText(m_terminal, "\r" + std::string(line.utf8_str()) + std::string(blank, ' '));
    m_shown = std::max<size_t>(line.length(), 1);
  }
  if (m_cancelRequested) {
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
  EndLine();
  m_ended = true;
  if (m_onReady) {
    m_onReady();
  }
}

void CConsoleProgress::EndLine() {
  if (m_shown > 0) {
    PutText(m_terminal, "\n");
    m_shown = 0;
  }
}

}  // namespace Cli
