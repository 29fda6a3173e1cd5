#pragma once

#include <wx/string.h>

#include "engine/IBankDialogs.h"

class IAppContext;

// The engine's bank dialogs: CDialogBankUpload and CDialogBankDownload on the
// application's top window, each built for one modal run, and the folder
// choosers and questions of a backup or restore of the whole drum. The Send
// dialog opens with its safety copy on every time; whether a restore makes
// safety copies first is the application's remembered choice, shown in the
// restore question and kept when the user confirms.
class CBankDialogs : public IBankDialogs {
public:
  // The application outlives the dialogs.
  explicit CBankDialogs(IAppContext& app);

  bool RunBankUpload(const wxString& folder, int bank, SChoice* choice) override;
  bool RunBankDownload(const wxString& folder, int bank, const wxString& file,
                       SChoice* choice) override;
  bool RunDrumBackup(const wxString& folder, SDrumChoice* choice) override;
  bool RunDrumRestore(const wxString& folder, SDrumChoice* choice) override;

  // The backup folder already holding bank files: "Replace" (true) or
  // "Choose Another Folder".
  bool AskReplaceBankFiles(const wxString& folder);
  // Whether to send the bank files of folder; *safetyCopy is the check box,
  // preset with what it holds.
  bool AskRestore(const wxString& folder, bool* safetyCopy);

protected:
  // The platform's folder chooser, starting in start. True with the folder
  // the user chose. A test puts its own answer here: the toolkit's GTK
  // chooser hands out its folder only when the user accepts it on screen.
  virtual bool ChooseFolder(const wxString& message, const wxString& start, bool mustExist,
                            wxString* folder);

private:
  IAppContext& m_app;
};
