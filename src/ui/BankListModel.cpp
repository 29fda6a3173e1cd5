/*
 * Turns a row and a column into the text a list shows. Bank and label store are read at each call
 * and nothing is cached, so a repaint is enough to show a change.
 */
#include "ui/BankListModel.h"

#include "library/LabelStore.h"

CBankListModel::CBankListModel(const Library::CBank& bank, Library::CLabelStore* labels)
    : m_bank(&bank), m_labels(labels) {}

wxString CBankListModel::GetColumnTitle(EColumn column) {
  switch (column) {
    case kColumnLocation:
      return "#";
    case kColumnSize:
      return "Size";
    case kColumnExtra:
      return "Extra";
    case kColumnFingerprint:
      return "Fingerprint";
    case kColumnLabel:
      return "Label";
    case kColumns:
      break;
  }
  return wxString();
}

wxString CBankListModel::GetText(unsigned row, EColumn column) const {
  if (row >= GetRowCount()) {
    return wxString();
  }
  if (column == kColumnLocation) {
    return wxString::Format("%u", row + 1);
  }
  // An empty location in row 4 reads "5", "Empty" and then blanks; its number was answered above,
  // before a program is needed.
  const Library::ProgramPtr& program = m_bank->Get(row);
  if (!program) {
    return column == kColumnSize ? wxString(kEmptyText) : wxString();
  }
  switch (column) {
    case kColumnSize:
      return wxString::Format("%u", program->GetSize());
    case kColumnExtra:
      return wxString::Format("%u", static_cast<unsigned>(program->GetExtra()));
    case kColumnFingerprint:
      return program->GetFingerprint();
    case kColumnLabel: {
      wxString label;
      // Labels go by the program's hash, not its location, so a program shows the same label in
      // whichever row it sits.
      if (m_labels && m_labels->GetLabel(program->GetHash(), &label)) {
        return label;
      }
      return wxString();
    }
    case kColumnLocation:
    case kColumns:
      break;
  }
  return wxString();
}
