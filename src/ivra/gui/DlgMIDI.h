#pragma once

#include "ivra/gui/DlgMIDIBaseWrap.h"

class wxListBox;

// The MIDI port dialog: the inputs on the left, the outputs on the right, OK
// and Cancel. Built in code. OK ends it only when both lists have a selection.
class CDlgMIDI : public CDlgMIDIBaseWrap {
public:
  static constexpr int kIdInputList = 10001;
  static constexpr int kIdOutputList = 10002;

  CDlgMIDI();
  CDlgMIDI(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
           const wxSize& size, long style);

  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style);

  wxListBox* GetInputList() const { return m_inputList; }
  wxListBox* GetOutputList() const { return m_outputList; }

private:
  void CreateControls();

  wxListBox* m_inputList = nullptr;
  wxListBox* m_outputList = nullptr;

  wxDECLARE_DYNAMIC_CLASS(CDlgMIDI);
  wxDECLARE_EVENT_TABLE();
};
