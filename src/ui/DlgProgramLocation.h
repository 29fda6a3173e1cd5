#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;

// The small dialog of a single program's run with the drum: which bank
// (1 to 8) and which location (1 to 50), and, for a send, whether the
// location is copied to the safety copies first (on unless the user turns it
// off).
class CDlgProgramLocation : public wxDialog {
public:
  enum EKind {
    kGet = 0,
    kSend,
  };

  // bank and location are preselected (0-based).
  CDlgProgramLocation(wxWindow* parent, EKind kind, const wxString& message, unsigned bank,
                      unsigned location);

  // 0-based, as chosen.
  [[nodiscard]] unsigned GetBank() const;
  [[nodiscard]] unsigned GetLocation() const;
  // Send only; false for Get.
  [[nodiscard]] bool GetSafetyCopy() const;

private:
  wxChoice* m_bank = nullptr;
  wxChoice* m_location = nullptr;
  wxCheckBox* m_safetyCopy = nullptr;
};
