#include "ui/BankDialogs.h"

#include <vector>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>

#include "ivra/filesystem/TempDir.h"
#include "transfer/BankCheck.h"
#include "transfer/DrumFolder.h"
#include "transfer/RunTexts.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"
#include "ui/IAppContext.h"

namespace {

// The bank dialogs end their modal run with 0 when the user confirmed.
constexpr int kDialogConfirmed = 0;

// Copies only what both dialogs share through CDialogBase; safetyCopy is not touched, so after
// RunBankUpload it is still what the caller put there.
void Read(const CDialogBase& dialog, IBankDialogs::SChoice* choice) {
  choice->path = dialog.GetPath();
  choice->bank = dialog.GetBank();
  choice->file = dialog.GetFile();
  choice->replace = dialog.GetReplace();
}

wxString Capitalised(const wxString& text) {
  return text.Left(1).Upper() + text.Mid(1);
}

// The bank files of a backup folder as the restore will send them: each
// bank's locations that its file leaves as they are. A file that does not
// pass Send Bank's check is left out: the restore refuses it, with its
// reason, before anything is sent.
std::vector<SBankSend> RestorePlan(const wxString& folder) {
  std::vector<SBankSend> sends;
  for (unsigned bank : CDrumFolder::BanksPresent(folder)) {
    CTempDir work;
    CBankCheck check;
    if (!work.IsOk() || !check.Check(CDrumFolder::Path(folder, bank), work.GetDir())) {
      continue;
    }
    SBankSend send;
    send.bank = bank;
    send.programs = check.GetProgramCount();
    send.untouched = check.GetUntouchedLocations();
    sends.push_back(send);
  }
  return sends;
}

}  // namespace

CBankDialogs::CBankDialogs(IAppContext& app) : m_app(app) {}

bool CBankDialogs::RunBankUpload(const wxString& folder, int bank, SChoice* choice) {
  CDialogBankUpload dialog;
  dialog.SetWorkingDir(folder);
  // The constructor has already filled the list, so the index finds its entry; one outside 0 to 7
  // leaves Bank 1 selected.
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
  // The bank last chosen, unless the file names its own (SetFile).
  dialog.SetBank(bank);
  // A send without a copy is the user's choice for that send only: the
  // next one starts with the copy on again.
  dialog.SetSafetyCopy(true);
  if (!file.empty()) {
    dialog.SetFile(file);
  }
  if (dialog.ShowModal() != kDialogConfirmed) {
    return false;
  }
  Read(dialog, choice);
  choice->safetyCopy = dialog.GetSafetyCopy();
  return true;
}

bool CBankDialogs::RunDrumBackup(const wxString& folder, SDrumChoice* choice) {
  wxString chosen;
  // Goes round again only after "Choose Another Folder", and the chooser then starts in the folder
  // just turned down, not in the original one. Giving up in the chooser is the other way out.
  for (;;) {
    if (!ChooseFolder("Choose the folder for the drum's backup", chosen.empty() ? folder : chosen,
                      false, &chosen)) {
      return false;
    }
    if (CDrumFolder::BanksPresent(chosen).empty()) {
      // No question was asked, so no consent to replace is passed on.
      choice->replace = false;
      break;
    }
    if (AskReplaceBankFiles(chosen)) {
      choice->replace = true;
      break;
    }
  }
  choice->folder = chosen;
  return true;
}

bool CBankDialogs::RunDrumRestore(const wxString& folder, SDrumChoice* choice) {
  wxString chosen;
  if (!ChooseFolder("Choose the folder of the drum's backup", folder, true, &chosen)) {
    return false;
  }
  // Loaded before the folder is looked at, so the choice carries the remembered setting even when
  // no question is asked.
  bool safetyCopy = m_app.IAppContext_LoadSafetyCopy();
  // A folder without bank files is refused by the restore itself, with its
  // reason; there is nothing to ask about.
  if (!CDrumFolder::BanksPresent(chosen).empty()) {
    if (!AskRestore(chosen, &safetyCopy)) {
      return false;
    }
    m_app.IAppContext_SaveSafetyCopy(safetyCopy);
  }
  choice->folder = chosen;
  choice->safetyCopy = safetyCopy;
  return true;
}

bool CBankDialogs::AskReplaceBankFiles(const wxString& folder) {
  const std::vector<unsigned> banks = CDrumFolder::BanksPresent(folder);
  const wxString message =
      "Folder " + CRunTexts::FolderName(folder) + " already holds the bank files of " +
      CRunTexts::Banks(banks) +
      ". Replace them?\n\nIf a bank is empty on the drum now, its file is removed.";
  wxMessageDialog question(wxTheApp->GetTopWindow(), message, "Bank Files Exist",
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  question.SetYesNoLabels("Replace", "Choose Another Folder");
  return question.ShowModal() == wxID_YES;
}

bool CBankDialogs::AskRestore(const wxString& folder, bool* safetyCopy) {
  const std::vector<unsigned> banks = CDrumFolder::BanksPresent(folder);
  wxString message = "Send the bank files in folder " + CRunTexts::FolderName(folder) +
                     " to the drum?\n\n" + Capitalised(CRunTexts::Banks(banks)) +
                     (banks.size() == 1 ? " gets" : " get") + " the programs of " +
                     (banks.size() == 1 ? "its file" : "their files") + ".";
  // What the drum holds is not known before the run: every location that a
  // file leaves as it is is named.
  const wxString keeps = CRunTexts::RestoreKeeps(RestorePlan(folder));
  if (!keeps.empty()) {
    message += "\n" + keeps;
  }
  if (banks.size() < CDrumFolder::kBanks) {
    message += "\nThe other banks stay as they are.";
  }
  // The toolkit's message box with a check box does not wrap its text.
  wxRichMessageDialog question(wxTheApp->GetTopWindow(), message, "Restore Drum",
                               wxOK | wxCANCEL | wxICON_QUESTION);
  question.SetOKCancelLabels("Restore", "Cancel");
  question.ShowCheckBox("Make a safety copy of each bank first", *safetyCopy);
  if (question.ShowModal() != wxID_OK) {
    return false;
  }
  *safetyCopy = question.IsCheckBoxChecked();
  return true;
}

// When RunDrumBackup asks again, start and *folder are the same string, so *folder may be written
// only once the chooser is done with start.
bool CBankDialogs::ChooseFolder(const wxString& message, const wxString& start, bool mustExist,
                                wxString* folder) {
  wxDirDialog chooser(wxTheApp->GetTopWindow(), message, start,
                      wxDD_DEFAULT_STYLE | (mustExist ? wxDD_DIR_MUST_EXIST : 0));
  if (chooser.ShowModal() != wxID_OK) {
    return false;
  }
  *folder = chooser.GetPath();
  return true;
}
