#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "transfer/IProgress.h"

namespace TamvexTest {

// A progress sink that records every call, in order, and answers a cancel
// request when the test asks for one.
class CRecordingProgress : public IProgress {
public:
  struct SDialog {
    std::string caption;
    std::string message;
    EDlgMode mode;
  };

  void SetStatusLabel(const wxString& text) override {
    m_status.push_back(text.ToStdString());
    m_calls.push_back("status");
  }
  void ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) override {
    m_dialogs.push_back({caption.ToStdString(), message.ToStdString(), mode});
    m_calls.push_back("dialog");
  }
  bool SetProgress(float percent) override {
    m_progress.push_back(percent);
    m_calls.push_back("progress");
    return m_cancelWhen && m_cancelWhen(m_progress.size());
  }
  void OnConnect(bool connected) override {
    m_connect.push_back(connected);
    m_calls.push_back("connect");
  }
  void OnBusy() override {
    ++m_busy;
    m_calls.push_back("busy");
  }
  void OnReady() override {
    ++m_ready;
    m_calls.push_back("ready");
  }
  // Kept apart from the calls: runs report them beside their outcome.
  void OnRepeats(unsigned count) override { m_repeats.push_back(count); }
  // Kept apart too: the steps of a run, and lines for the message log.
  // A step without a text of its own is no step text.
  void SetProgressText(const wxString& text) override {
    if (!text.empty()) {
      m_progressTexts.push_back(text.ToStdString());
    }
  }
  void AddMessage(const wxString& text) override { m_messages.push_back(text.ToStdString()); }

  std::string LastStatus() const { return m_status.empty() ? std::string() : m_status.back(); }

  // Called with the number of progress reports so far (the current one
  // included); true asks for a cancel.
  std::function<bool(size_t)> m_cancelWhen;

  std::vector<std::string> m_status;
  std::vector<SDialog> m_dialogs;
  std::vector<float> m_progress;
  std::vector<bool> m_connect;
  int m_busy = 0;
  int m_ready = 0;
  std::vector<unsigned> m_repeats;
  std::vector<std::string> m_progressTexts;
  std::vector<std::string> m_messages;
  std::vector<std::string> m_calls;
};

}  // namespace TamvexTest
