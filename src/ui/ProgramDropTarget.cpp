/*
 * Maps the pointer to a list row, first to show during the drag whether a drop would land, then to
 * pass the dropped reference on with that row.
 */
#include "ui/ProgramDropTarget.h"

#include <wx/listctrl.h>

CProgramDropTarget::CProgramDropTarget(wxListCtrl& list, int view, IProgramDrop& drop)
    : wxDropTarget(new CProgramDataObject), m_list(list), m_view(view), m_drop(drop) {}

long CProgramDropTarget::RowAt(wxCoord x, wxCoord y) const {
  int flags = 0;
  const long row = m_list.HitTest(wxPoint(x, y), flags);
  return (flags & wxLIST_HITTEST_ONITEM) ? row : -1;
}

wxDragResult CProgramDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
  if (RowAt(x, y) < 0) {
    return wxDragNone;
  }
  return def;
}

wxDragResult CProgramDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def) {
  // Copies the dragged bytes into the data object made in the constructor, which the base class
  // owns; GetRef then reads them there.
  if (!GetData()) {
    return wxDragNone;
  }
  CProgramDataObject::SRef from;
  if (!static_cast<CProgramDataObject*>(GetDataObject())->GetRef(&from)) {
    return wxDragNone;
  }
  // The source removes nothing itself: the history has done the move
  // already, so a move is reported to it as a copy.
  return DropAt(x, y, from) ? (def == wxDragNone ? wxDragNone : wxDragCopy) : wxDragNone;
}

bool CProgramDropTarget::DropAt(wxCoord x, wxCoord y, const CProgramDataObject::SRef& from) {
  const long row = RowAt(x, y);
  if (row < 0) {
    return false;
  }
  // The check above keeps -1 from becoming a huge unsigned row.
  return m_drop.IProgramDrop_OnDrop(from, m_view, static_cast<unsigned>(row));
}
