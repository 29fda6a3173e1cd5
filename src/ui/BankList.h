#pragma once

#include <wx/listctrl.h>

#include "ui/BankListModel.h"

// The list of a bank view: the model's 50 rows in its columns, drawn on
// demand (a virtual list), an empty location in grey. One row is selected
// at a time.
class CBankList : public wxListCtrl {
public:
  // The model is not owned and outlives the list.
  CBankList(wxWindow* parent, wxWindowID id, const CBankListModel& model);

  // Every row drawn again (a bank loaded, a label changed).
  void RefreshAll();
  // The selected row; -1 when none.
  [[nodiscard]] long GetSelectedRow() const;
  void SelectRow(long row);
  // The columns but the label's, which takes the rest of the list's width.
  [[nodiscard]] int GetFixedColumnsWidth() const;
  // The whole label of a row when its column cuts it; empty when it fits.
  [[nodiscard]] wxString GetLabelTip(long row) const;
  // The inner window that draws the rows and gets the pointer over them.
  [[nodiscard]] wxWindow* GetRowsWindow() const { return m_rows; }

protected:
  wxString OnGetItemText(long item, long column) const override;
  wxListItemAttr* OnGetItemAttr(long item) const override;

private:
  void SetColumnWidths();
  void OnSize(wxSizeEvent& event);
  void OnMotion(wxMouseEvent& event);

  const CBankListModel& m_model;
  mutable wxListItemAttr m_emptyAttr;
  wxWindow* m_rows = nullptr;
};
