#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

// What the window told the user in this session, each text with its time:
// every status text, every error that came in a message box, and what the
// runs add beside them (requests repeated, and the like). The last lines of
// all sessions are also kept in a file ($XDG_STATE_HOME/Tamvex Manager/
// messages.log), so that what happened before a crash can still be read.
// Runs on the main event loop; no toolkit window is needed.
class CMessageLog {
public:
  // How many lines the file keeps: the oldest go first.
  static constexpr size_t kFileLines = 1000;

  struct SEntry {
    wxDateTime time;
    wxString text;
  };

  // file: where the lines are kept; its folder is made (mode 0700) when the
  // first line is written. Empty: none are kept.
  explicit CMessageLog(const wxString& file);
  CMessageLog(const CMessageLog&) = delete;
  CMessageLog& operator=(const CMessageLog&) = delete;

  // The application's file: "messages.log" in a folder named after it in
  // the user's state folder.
  [[nodiscard]] static wxString GetDefaultFile(const wxString& appName);

  // A text shown now, or at time. Line breaks in it become spaces: each text
  // is one line.
  void Add(const wxString& text);
  void Add(const wxString& text, const wxDateTime& time);

  [[nodiscard]] const std::vector<SEntry>& GetEntries() const { return m_entries; }
  // One entry as the log window shows it ("21:03:05  Ready to roll") and as
  // the file keeps it, with the date ("2024-05-17 21:03:05  Ready to roll").
  [[nodiscard]] static wxString FormatForWindow(const SEntry& entry);
  [[nodiscard]] static wxString FormatForFile(const SEntry& entry);

  // Called with each entry added after it is set (the open log window).
  void SetListener(std::function<void(const SEntry&)> listener) {
    m_listener = std::move(listener);
  }

  [[nodiscard]] const wxString& GetFile() const { return m_file; }

private:
  void Keep(const SEntry& entry);

  wxString m_file;
  std::vector<SEntry> m_entries;
  // The file's last lines, once it has been read.
  std::deque<std::string> m_fileLines;
  bool m_fileRead = false;
  bool m_fileBroken = false;
  std::function<void(const SEntry&)> m_listener;
};
