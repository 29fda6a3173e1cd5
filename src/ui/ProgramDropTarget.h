#pragma once

#include <wx/dnd.h>

#include "ui/IProgramDrop.h"
#include "ui/ProgramDataObject.h"

class wxListCtrl;

// The drop target of a bank view's list: takes a program dragged from any
// view of this process and hands it, with the row under the pointer, to
// the Library window. Within its own view the drag moves (or swaps); into
// another it copies. A drop beside the rows, or of anything else, is
// refused.
class CProgramDropTarget : public wxDropTarget {
public:
  // The list and the handler outlive the target (the list owns it).
  CProgramDropTarget(wxListCtrl& list, int view, IProgramDrop& drop);

  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

  // The drop itself, once the data is in: from onto the row at (x, y) of the
  // list's client area. True when the program was taken.
  bool DropAt(wxCoord x, wxCoord y, const CProgramDataObject::SRef& from);
  // The row at (x, y); -1 beside the rows.
  [[nodiscard]] long RowAt(wxCoord x, wxCoord y) const;

private:
  wxListCtrl& m_list;
  int m_view;
  IProgramDrop& m_drop;
};
