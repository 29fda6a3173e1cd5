/*
 * Shows a fixed set of rows without holding their texts: each paint comes back through
 * OnGetItemText and OnGetItemAttr to the model, which reads the bank. After a change of bank or
 * label it is therefore enough to repaint, and no text is copied in. The columns left of the label
 * get their widths in the constructor, and OnSize gives the label what is left over. Pointer
 * motion over the rows compares the label with its column and shows it whole in a tool tip when it
 * is cut.
 */
#include "ui/BankList.h"

#include <algorithm>

#include <wx/settings.h>

CBankList::CBankList(wxWindow* parent, wxWindowID id, const CBankListModel& model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES | wxBORDER_THEME),
      m_model(model) {
  for (int column = 0; column < CBankListModel::kColumns; ++column) {
    const auto which = static_cast<CBankListModel::EColumn>(column);
    const int format = which == CBankListModel::kColumnLocation ||
                               which == CBankListModel::kColumnSize ||
                               which == CBankListModel::kColumnExtra
                           ? wxLIST_FORMAT_RIGHT
                           : wxLIST_FORMAT_LEFT;
    InsertColumn(column, CBankListModel::GetColumnTitle(which), format);
  }
  m_emptyAttr.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  SetItemCount(CBankListModel::GetRowCount());
  SetColumnWidths();
  Bind(wxEVT_SIZE, &CBankList::OnSize, this);
  // The rows are drawn by the list's inner window, which gets the pointer.
  // Its other child is the column header.
  for (wxWindow* child : GetChildren()) {
    // The first child that is not the header is taken. Without one m_rows stays null and OnMotion
    // is not bound, so OnMotion can use m_rows unchecked.
    if (!m_rows && wxString(child->GetClassInfo()->GetClassName()) != "wxListHeaderWindow") {
      m_rows = child;
    }
  }
  if (m_rows) {
    m_rows->Bind(wxEVT_MOTION, &CBankList::OnMotion, this);
  }
}

// Measured in the list's own font: in a column 200 wide with a margin of 8, a label 192 wide gives
// no tip and one of 193 does.
wxString CBankList::GetLabelTip(long row) const {
  if (row < 0 || row >= GetItemCount()) {
    return wxString();
  }
  const wxString label = OnGetItemText(row, CBankListModel::kColumnLabel);
  // The cell keeps a margin on either side of its text.
  const int room = GetColumnWidth(CBankListModel::kColumnLabel) - FromDIP(8);
  return GetTextExtent(label).x > room ? label : wxString();
}

void CBankList::OnMotion(wxMouseEvent& event) {
  event.Skip();
  int flags = 0;
  const long row = HitTest(event.GetPosition(), flags);
  // The label is the last column and the list never scrolls sideways.
  const wxString tip = row != wxNOT_FOUND && event.GetX() >= GetFixedColumnsWidth()
                           ? GetLabelTip(row)
                           : wxString();
  // A tip is set again only when its text changes; motion within one row leaves the one on show
  // alone.
  if (tip.empty()) {
    m_rows->UnsetToolTip();
  } else if (m_rows->GetToolTipText() != tip) {
    m_rows->SetToolTip(tip);
  }
}

int CBankList::GetFixedColumnsWidth() const {
  int width = 0;
  // Stops before kColumnLabel, so the sum is right only while the label is the last column of the
  // enum.
  for (int column = 0; column < CBankListModel::kColumnLabel; ++column) {
    width += GetColumnWidth(column);
  }
  return width;
}

void CBankList::OnSize(wxSizeEvent& event) {
  event.Skip();
  // Less the vertical scroll bar, so that no horizontal one comes.
  const int rest = GetClientSize().x - GetFixedColumnsWidth() -
                   wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  // A client width of 600 with 250 of fixed columns and a scroll bar of 15 leaves 335; a narrow
  // list still gives the label 60 DIP.
  SetColumnWidth(CBankListModel::kColumnLabel, std::max(rest, FromDIP(60)));
}

void CBankList::SetColumnWidths() {
  // Each column as wide as its title or its widest content, with a margin
  // on either side; the label takes what is wanted for a label of 24
  // characters.
  const int margin = FromDIP(16);
  const auto width = [&](CBankListModel::EColumn column, const wxString& widest) {
    const int title = GetTextExtent(CBankListModel::GetColumnTitle(column)).x;
    return std::max(title, GetTextExtent(widest).x) + margin;
  };
  SetColumnWidth(CBankListModel::kColumnLocation, width(CBankListModel::kColumnLocation, "50"));
  SetColumnWidth(CBankListModel::kColumnSize,
                 width(CBankListModel::kColumnSize, CBankListModel::kEmptyText));
  SetColumnWidth(CBankListModel::kColumnExtra, width(CBankListModel::kColumnExtra, "255"));
  SetColumnWidth(CBankListModel::kColumnFingerprint,
                 width(CBankListModel::kColumnFingerprint, "DDDDDDDD"));
  SetColumnWidth(CBankListModel::kColumnLabel,
                 width(CBankListModel::kColumnLabel, wxString('M', 16)));
}

void CBankList::RefreshAll() {
  // With no rows the last index would be -1.
  if (GetItemCount() > 0) {
    RefreshItems(0, GetItemCount() - 1);
  }
}

long CBankList::GetSelectedRow() const {
  return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CBankList::SelectRow(long row) {
  if (row < 0 || row >= GetItemCount()) {
    return;
  }
  SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  EnsureVisible(row);
}

wxString CBankList::OnGetItemText(long item, long column) const {
  if (item < 0 || column < 0 || column >= CBankListModel::kColumns) {
    return wxString();
  }
  return m_model.GetText(static_cast<unsigned>(item), static_cast<CBankListModel::EColumn>(column));
}

// The list gets a pointer to one attribute shared by the empty rows, so it has to be a member and
// not a local. Null means the default look.
wxListItemAttr* CBankList::OnGetItemAttr(long item) const {
  if (item >= 0 && m_model.IsEmptyRow(static_cast<unsigned>(item))) {
    return &m_emptyAttr;
  }
  return nullptr;
}
