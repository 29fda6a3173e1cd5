#pragma once

#include <map>

#include <wx/bitmap.h>
#include <wx/string.h>

// The button side of the command state. The main window's "toolbar" is a set
// of ordinary buttons on its backdrop, found by identifier among the
// descendants of the application's top window.
class CToolBarHandler {
public:
  // The state of a button that keeps more than its window shows. Nothing
  // fills the map yet.
  struct STool {
    int id = 0;
    bool checked = false;
  };

  // Enables or disables the button with this identifier; without one, nothing.
  void ToolEnable(int id, bool enable);
  void ToolSetToolTip(int id, const wxString& text);
  // Shows or hides the window with this identifier (looked up in the whole
  // application) within its sizer, then lays out the window and the window
  // that holds the sizer. Nothing happens when it is not in a sizer.
  void ToolShow(int id, bool show);
  // Gives a bitmap button a checked look (its picture with the check mark of
  // the window named "ID_BITMAPBUTTON_FAKE" in its lower right corner) or its
  // own look back.
  void ToolCheck(int id, bool checked);

private:
  std::map<int, STool> m_tools;
};

// The process-wide store of the checked and unchecked looks of bitmap buttons.
// SetBitmap is false when a look is stored already for that identifier and
// state; GetBitmap is false when none is.
bool SetBitmap(int id, bool checked, const wxBitmap& bitmap);
bool GetBitmap(int id, bool checked, wxBitmap& bitmap);
