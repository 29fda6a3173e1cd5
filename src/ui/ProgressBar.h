#pragma once

#include <wx/panel.h>

// The transfer's progress bar, drawn here: GTK draws a gauge in its theme's
// colours and as thin as the theme likes (a 2 to 3 pixel line), whatever
// the resource asks for. This one fills the rectangle it is given: an
// outlined track that shows even when empty, filled from the left in its
// foreground colour (the resource's #00A500) on its background colour. It
// takes no focus: it is something to look at, not to use.
class CProgressBar : public wxPanel {
public:
  CProgressBar();
  CProgressBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = wxPanelNameStr);

  void SetRange(int range);
  [[nodiscard]] int GetRange() const { return m_range; }
  // Clamped to 0..range.
  void SetValue(int value);
  [[nodiscard]] int GetValue() const { return m_value; }

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

private:
  void Init();
  void OnPaint(wxPaintEvent& event);

  int m_range = 100;
  int m_value = 0;

  wxDECLARE_DYNAMIC_CLASS(CProgressBar);
  wxDECLARE_EVENT_TABLE();
};
