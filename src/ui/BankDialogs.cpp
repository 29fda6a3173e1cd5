#include "ui/BankDialogs.h"

#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"

namespace {

// The bank dialogs end their modal run with 0 when the user confirmed.
constexpr int kDialogConfirmed = 0;

void Read(const CDialogBase& dialog, IBankDialogs::SChoice* choice) {
  choice->path = dialog.GetPath();
  choice->bank = dialog.GetBank();
  choice->file = dialog.GetFile();
  choice->replace = dialog.GetReplace();
}

}  // namespace

bool CBankDialogs::RunBankUpload(const wxString& folder, int bank, SChoice* choice) {
  CDialogBankUpload dialog;
  dialog.SetWorkingDir(folder);
  dialog.SetBank(bank);
  if (dialog.ShowModal() != kDialogConfirmed) {
    return false;
  }
  Read(dialog, choice);
  return true;
}

bool CBankDialogs::RunBankDownload(const wxString& folder, int bank, const wxString& file,
                                   SChoice* choice) {
  CDialogBankDownload dialog;
  dialog.SetWorkingDir(folder);
  dialog.SetBank(bank);
  if (!file.empty()) {
    dialog.SetFile(file);
  }
  if (dialog.ShowModal() != kDialogConfirmed) {
    return false;
  }
  Read(dialog, choice);
  return true;
}
