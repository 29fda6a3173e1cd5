#pragma once

#include <wx/dialog.h>

#include "ui/MessageLog.h"

class wxTextCtrl;

// View > Messages: every text of the session's message log with its time,
// one per line, in a text the user can select and copy (or copy whole with
// Copy All). It stays open beside the main window and takes new lines as they
// come; closing it only hides it.
class CDlgMessages : public wxDialog {
public:
  // Shows what log holds now and, while it exists, what is added to it.
  // log outlives the dialog.
  CDlgMessages(wxWindow* parent, CMessageLog& log);
  ~CDlgMessages() override;

  // The lines as the dialog shows them.
  [[nodiscard]] wxString GetText() const;
  wxTextCtrl* GetTextControl() const { return m_text; }

private:
  void Append(const CMessageLog::SEntry& entry);
  void OnCopyAll(wxCommandEvent& event);
  void OnClose(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  CMessageLog& m_log;
  wxTextCtrl* m_text = nullptr;
};
