/*
 * Changes buttons found by identifier: enabled or not, tool tip, shown or hidden, checked look or
 * plain. An identifier that finds no window is passed over silently. For the checked look,
 * ToolCheck prepares a button at its first call and stores both pictures through SetBitmap; later
 * calls just pick one with GetBitmap. That store is shared by the whole process and is emptied
 * when the toolkit shuts its modules down.
 */
#include "ui/ToolBarHandler.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/module.h>
#include <wx/sizer.h>
#include <wx/window.h>

namespace {

struct SBitmap {
  int id;
  bool checked;
  wxBitmap bitmap;
};

// Process-wide, for ToolCheck. Bitmaps must go before the toolkit does, so a
// module empties this at its shutdown rather than the static destructors.
struct SCheckState {
  std::vector<SBitmap> bitmaps;
  // Identifiers whose two looks are stored; ToolCheck does not prepare them again.
  std::vector<int> prepared;
  bool haveCheckMark = false;
  wxBitmap checkMark;
  int checkMarkWidth = 0;
};

SCheckState& CheckState() {
  static SCheckState state;
  return state;
}

class CCheckStateModule : public wxModule {
public:
  bool OnInit() override { return true; }
  void OnExit() override { CheckState() = SCheckState(); }

private:
  wxDECLARE_DYNAMIC_CLASS(CCheckStateModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(CCheckStateModule, wxModule);

wxWindow* FindTool(int id) {
  wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  return top ? top->FindWindow(id) : nullptr;
}

}  // namespace

bool SetBitmap(int id, bool checked, const wxBitmap& bitmap) {
  wxBitmap existing;
  // The first picture stored for an identifier and state stays: a later one is refused, not
  // swapped in.
  if (GetBitmap(id, checked, existing)) {
    return false;
  }
  CheckState().bitmaps.push_back(SBitmap{id, checked, bitmap});
  return true;
}

bool GetBitmap(int id, bool checked, wxBitmap& bitmap) {
  for (const SBitmap& entry : CheckState().bitmaps) {
    if (entry.id == id && entry.checked == checked) {
      bitmap = entry.bitmap;
      return true;
    }
  }
  return false;
}

void CToolBarHandler::ToolEnable(int id, bool enable) {
  if (wxWindow* tool = FindTool(id)) {
    tool->Enable(enable);
  }
}

void CToolBarHandler::ToolSetToolTip(int id, const wxString& text) {
  if (wxWindow* tool = FindTool(id)) {
    tool->SetToolTip(text);
  }
}

void CToolBarHandler::ToolShow(int id, bool show) {
  wxWindow* tool = wxWindow::FindWindowById(id);
  if (!tool) {
    return;
  }
  wxSizer* sizer = tool->GetContainingSizer();
  if (!sizer) {
    return;
  }
  sizer->Show(tool, show);
  tool->Layout();
  if (wxWindow* holder = sizer->GetContainingWindow()) {
    holder->Layout();
  }
}

void CToolBarHandler::ToolCheck(int id, bool checked) {
  auto* button = dynamic_cast<wxBitmapButton*>(FindTool(id));
  if (!button) {
    return;
  }
  SCheckState& state = CheckState();
  if (std::find(state.prepared.begin(), state.prepared.end(), id) == state.prepared.end()) {
    // What the button shows at this first call becomes its unchecked look, whichever state is
    // asked for.
    const wxBitmap unchecked = button->GetBitmapLabel();
    SetBitmap(id, false, unchecked);
    if (!state.haveCheckMark) {
      // Set before the search, so the search is made once, found or not. Without a mark the
      // checked look equals the unchecked one.
      state.haveCheckMark = true;
      // Not null here: FindTool has just found the button through this same window.
      wxWindow* top = wxTheApp->GetTopWindow();
      auto* fake =
          dynamic_cast<wxBitmapButton*>(wxWindow::FindWindowByName("ID_BITMAPBUTTON_FAKE", top));
      if (fake) {
        state.checkMark = fake->GetBitmapLabel();
        state.checkMarkWidth = state.checkMark.IsOk() ? state.checkMark.GetWidth() : 0;
      }
    }
    wxBitmap look(unchecked);
    if (look.IsOk() && state.checkMark.IsOk()) {
      // A copy: the unchecked look keeps its own pixels.
      look = unchecked.GetSubBitmap(wxRect(0, 0, unchecked.GetWidth(), unchecked.GetHeight()));
      wxMemoryDC dc(look);
      const int w = state.checkMarkWidth;
      // The mark's width gives both offsets: a 12 by 12 mark on a 32 by 32 picture goes to 20, 20.
      dc.DrawBitmap(state.checkMark, look.GetWidth() - w, look.GetHeight() - w, true);
      // Releases the bitmap from the DC before it is stored and handed to the button.
      dc.SelectObject(wxNullBitmap);
    }
    SetBitmap(id, true, look);
    state.prepared.push_back(id);
  }
  wxBitmap look;
  if (GetBitmap(id, checked, look)) {
    button->SetBitmapLabel(look);
    button->Refresh();
  }
}
