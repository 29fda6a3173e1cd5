#pragma once

#include <wx/dialog.h>

#include "ui/DialogBase.h"

class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;

// Send Bank: which bank file to send, then the bank of the drum it
// overwrites, and whether a safety copy of that bank is made first. As soon
// as a file is set the dialog shows what is in it (how many programs, which
// locations it leaves as they are on the drum), through the very check Send
// Bank makes; a file that would not send whole is refused at once, with the
// reason. Send is enabled exactly while a file that passes is set. The modal
// run returns 0 on Send, 1 otherwise.
class CDialogBankDownload : public wxDialog, public CDialogBase {
public:
  // Built at once, on the application's top window.
  CDialogBankDownload();
  CDialogBankDownload(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style);

  void Init();
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style);
  void CreateControls(wxWindow* parent);

  // Also shows the file's name (or "No file selected"), shortened in the
  // middle where it is too long for the label, with the whole path as the
  // label's tool tip, and what the file holds, or why it would not be sent;
  // enables Send when it would be sent whole. A file whose name says which
  // bank it is (BankNamedBy) selects that bank.
  void SetFile(const wxString& file) override;
  // The bank (0 is Bank 1) that the name of file gives it, as this program
  // names bank files: "Bank 3.tvx_bank" from Get Bank and a backup, and the
  // safety copies "Bank 3 before send ...". -1 for any other name.
  [[nodiscard]] static int BankNamedBy(const wxString& file);
  // What the contents line says now (before it was wrapped); empty without
  // a file.
  [[nodiscard]] wxString GetContentsText() const;
  // Whether the file set would be sent whole.
  [[nodiscard]] bool IsFileAccepted() const { return m_fileAccepted; }

  // The check box "Make a safety copy of the bank first".
  void SetSafetyCopy(bool on);
  [[nodiscard]] bool GetSafetyCopy() const;

private:
  void OnButtonDownload(wxCommandEvent& event);
  void OnButtonSelectFile(wxCommandEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  // Shows text on the contents line, with the warning picture when refused.
  void ShowContents(const wxString& text, bool refused);

  wxStaticText* m_fileLabel = nullptr;
  wxStaticText* m_contents = nullptr;
  wxStaticBitmap* m_refusedIcon = nullptr;
  wxCheckBox* m_safetyCopy = nullptr;
  bool m_fileAccepted = false;
  int m_contentsWidth = 0;
  wxString m_contentsText;

  wxDECLARE_DYNAMIC_CLASS(CDialogBankDownload);
  wxDECLARE_EVENT_TABLE();
};
