#pragma once

#include <memory>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ivra/gui/Application.h"
#include "ui/IAppContext.h"

class CFrmMain;

namespace Ivra {
class CInstanceSocket;
class CQuitSignals;
}  // namespace Ivra

// The application object: one instance per user, the built-in resource, the
// main window, and the remembered working folder.
class CApp : public Ivra::CApplication, public IAppContext {
public:
  CApp();
  ~CApp() override;

  bool OnInit() override;
  int OnExit() override;

  // Builds the main window with the command line's option summary in its
  // title, shows it and starts its first connection.
  void CreateMainWindow();
  // True when no other instance of this user runs: none answers on the
  // instance socket ($XDG_RUNTIME_DIR/Tamvex Manager/instance). This one
  // then listens there until OnExit.
  bool IsSingleInstance();
  // "WorkingDir", the folder last used in the bank dialogs; empty when absent.
  wxString LoadWorkingDir();
  // Written to the store's file at once.
  void SaveWorkingDir(const wxString& dir);
  // "Bank", the bank last chosen in a bank dialog as the user counts them
  // (1 to 8); returned from 0. 0 when absent or not a bank.
  int LoadBank();
  // Written to the store's file at once.
  void SaveBank(int bank);
  // Puts the main window in front of the others once at start.
  void BringToFront();
  // A second copy was started and asks this one to come to the front, with
  // the files it was started with (CFrmMain::OpenBankFiles).
  void OnRaiseRequest(const wxString& startupId, const wxArrayString& files);
  // The command line's files, made absolute in this process's working
  // folder.
  wxArrayString AbsoluteFiles();

  // What the main window asks of the application.
  wxString IAppContext_GetName() const override { return GetName(); }
  wxSize IAppContext_GetMinSize() const override { return GetMinSize(); }
  wxString IAppContext_LoadWorkingDir() override { return LoadWorkingDir(); }
  void IAppContext_SaveWorkingDir(const wxString& dir) override { SaveWorkingDir(dir); }
  int IAppContext_LoadBank() override { return LoadBank(); }
  void IAppContext_SaveBank(int bank) override { SaveBank(bank); }
  bool IAppContext_LoadSafetyCopy() override;
  void IAppContext_SaveSafetyCopy(bool on) override;

protected:
  // The store of "Tamvex Manager" of "Halvik", which tamvex-cli reads too.
  std::unique_ptr<wxFileConfig> OpenConfig() override;

private:
  // A settings file that could not be read was set aside: the window says
  // so once it is on the screen, before its first connection.
  void TellConfigProblem(CFrmMain& frame);

  // Why the settings started from their defaults; empty when they did not.
  wxString m_configProblem;
  // SIGTERM, SIGINT or SIGHUP came: Stop and Quit.
  void OnQuitSignal();

  // Where a second copy of this user knocks, and how it knows that this one
  // runs; only while this one runs.
  std::unique_ptr<Ivra::CInstanceSocket> m_instanceSocket;
  std::unique_ptr<Ivra::CQuitSignals> m_quitSignals;
  // A signal came: the program is on its way out.
  bool m_quitRequested = false;

  wxDECLARE_DYNAMIC_CLASS(CApp);
  wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CApp);
