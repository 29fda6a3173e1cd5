/*
 * Paints a bar whose filled width is the value's share of the range, the setters bounding what
 * they store and asking for the repaint in which OnPaint draws the whole panel again.
 */
#include "ui/ProgressBar.h"

#include <algorithm>

#include <wx/dcbuffer.h>

namespace {

// The empty track stands out from the black panel without competing with
// the bar itself.
const wxColour kTrackBorder(0x60, 0x60, 0x60);
const wxColour kTrack(0x1c, 0x1c, 0x1c);

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CProgressBar, wxPanel);

wxBEGIN_EVENT_TABLE(CProgressBar, wxPanel)
  EVT_PAINT(CProgressBar::OnPaint)
wxEND_EVENT_TABLE()

CProgressBar::CProgressBar() {
  Init();
}

CProgressBar::CProgressBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name) {
  Init();
  Create(parent, id, pos, size, style, name);
}

void CProgressBar::Init() {
  // The buffered paint DC in OnPaint needs this style; it also keeps the background from being
  // erased first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void CProgressBar::SetRange(int range) {
  // Never below 1, as OnPaint divides by it. A smaller range pulls the value along: 80 with a new
  // range of 50 becomes 50.
  m_range = std::max(range, 1);
  m_value = std::clamp(m_value, 0, m_range);
  Refresh();
}

void CProgressBar::SetValue(int value) {
  value = std::clamp(value, 0, m_range);
  if (value != m_value) {
    m_value = value;
    Refresh();
  }
}

void CProgressBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetPen(wxPen(kTrackBorder));
  dc.SetBrush(wxBrush(kTrack));
  dc.DrawRectangle(0, 0, size.x, size.y);
  const int inner = std::max(size.x - 2, 0);
  // Multiplied first, in a wider type that cannot overflow: 200 inner pixels at 1 of 3 give 66.
  const int filled = static_cast<int>(static_cast<long long>(inner) * m_value / m_range);
  if (filled > 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetForegroundColour()));
    dc.DrawRectangle(1, 1, filled, std::max(size.y - 2, 0));
  }
}
