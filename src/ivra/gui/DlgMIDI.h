#pragma once

#include <memory>

#include "ivra/gui/DlgMIDIBaseWrap.h"

class wxListBox;
class wxStaticText;

namespace Ivra {
namespace MIDI {
class CEventPorts;
class CPortWatch;
}  // namespace MIDI
}  // namespace Ivra

// The MIDI port dialog: the inputs on the left, the outputs on the right, a
// line above them saying which cable each list is for, OK and Cancel. Built
// in code. OK ends it only when both lists name a port; otherwise a line in
// the dialog says what is missing and why. The lists follow the ports that
// come, go and are renamed while the dialog is open; each keeps its
// selection while that name is listed, and selects nothing once it is not.
class CDlgMIDI : public CDlgMIDIBaseWrap {
public:
  static constexpr int kIdInputList = 10001;
  static constexpr int kIdOutputList = 10002;
  // Each list shows at least this many rows without scrolling.
  static constexpr int kVisibleRows = 6;

  CDlgMIDI();
  CDlgMIDI(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
           const wxSize& size, long style);
  ~CDlgMIDI() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style);

  wxListBox* GetInputList() const { return m_inputList; }
  wxListBox* GetOutputList() const { return m_outputList; }
  // What the dialog says after an OK it refused; empty before.
  wxString GetProblem() const;

  // The dialog's middle on its parent's, where the parent means to be: a
  // main window that the window manager has not placed yet reports itself
  // at the screen's corner, which would put the dialog there.
  void CentreOnMainWindow();

  // A port came, went or was renamed: into the list of its direction (one
  // that comes is added at the end).
  void OnPorts(Ivra::MIDI::CEventPorts& event);

private:
  void CreateControls();
  void OnOK(wxCommandEvent& event);
  void OnShow(wxShowEvent& event);

  wxListBox* m_inputList = nullptr;
  wxListBox* m_outputList = nullptr;
  wxStaticText* m_problem = nullptr;
  wxString m_problemText;
  std::unique_ptr<Ivra::MIDI::CPortWatch> m_watch;

  wxDECLARE_DYNAMIC_CLASS(CDlgMIDI);
  wxDECLARE_EVENT_TABLE();
};
