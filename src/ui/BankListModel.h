#pragma once

#include <wx/string.h>

#include "library/Bank.h"

namespace Library {
class CLabelStore;
}

// The texts of a bank view's rows: one row per location of the bank, in the
// columns location (1 to 50, under "#"), size in bytes, extra value, the program's
// fingerprint (as tamvex-cli inspect prints it) and the user's label. An
// empty location shows its number and "Empty" and nothing else.
class CBankListModel {
public:
  enum EColumn {
    kColumnLocation = 0,
    kColumnSize,
    kColumnExtra,
    kColumnFingerprint,
    kColumnLabel,
    kColumns,
  };

  static constexpr const char* kEmptyText = "Empty";

  // Neither is owned; labels may be null (no library: no labels).
  CBankListModel(const Library::CBank& bank, Library::CLabelStore* labels);

  void SetBank(const Library::CBank& bank) { m_bank = &bank; }
  [[nodiscard]] const Library::CBank& GetBank() const { return *m_bank; }

  [[nodiscard]] static unsigned GetRowCount() { return Library::CBank::kLocations; }
  [[nodiscard]] static wxString GetColumnTitle(EColumn column);
  // Empty outside the rows or columns. A label that cannot be read shows as
  // none.
  [[nodiscard]] wxString GetText(unsigned row, EColumn column) const;
  [[nodiscard]] bool IsEmptyRow(unsigned row) const { return !m_bank->Get(row); }

private:
  const Library::CBank* m_bank;
  Library::CLabelStore* m_labels;
};
