#pragma once

#include <memory>

#include <wx/string.h>

#include "connection/Connection.h"
#include "protocol/ICtrl.h"

class wxWindow;
class CManager;
class IBankDialogs;
class IProgress;

namespace Ivra {
namespace Port {
class CPortMIDI;
}
}  // namespace Ivra

namespace Protocol {
class CCtrl;
}

// One connection attempt on the opened port pair: the handshake, the
// judgement whether the drum is fit for this program, and, while it is, the
// bank transfers with their dialogs. Keeps, for its own life, the folder and
// the bank last chosen in a bank dialog. Everything runs on the main event
// loop and reaches the user only through the progress sink and the bank
// dialogs.
class CEngine final : public Protocol::ICtrl {
public:
  // Shows "Handshaking..." and sends the first query at once; the outcome
  // comes later through Ctrl_OnDone.
  // The settings are those of the control client and the transfer manager.
  CEngine(wxWindow* parent, Ivra::Port::CPortMIDI& port, IProgress& progress, IBankDialogs& dialogs,
          const wxString& workingDir,
          const Connection::SSettings& settings = Connection::SSettings());
  ~CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  // Nothing to stop: deleting the engine ends what it does.
  void Abort();
  // Ends a bank transfer in progress now, also while a request waits for the
  // drum: an empty reason is a Cancel, any other the run's failure (see
  // CManager::Stop). Nothing while none runs.
  void StopRun(const wxString& reason);
  // Whether a bank transfer is in progress.
  [[nodiscard]] bool IsRunning() const;
  // Whether the handshake waits for the drum.
  // (A reply later than the time-out may still end it, as it ends it then.)
  [[nodiscard]] bool IsHandshaking() const { return m_waiting; }

  // The handshake's end, from the control client.
  void Ctrl_OnDone(Protocol::ICtrl::EResult result) override;

  // The Get Bank and Send Bank flows: the dialog, then the transfer. They do
  // nothing while the drum is not connected.
  void BankUpload();
  void BankDownload();
  // A non-empty file is preset in the dialog (a dropped file).
  void BankDownload(const wxString& file);
  // Get Bank without its dialog: bank (0 is Bank 1) into file, where nothing
  // may be yet (the Library window's own work file). False while the drum is
  // not connected; the run ends later, as the dialog's does.
  bool BankUploadInto(unsigned bank, const wxString& file);
  // A single program without a dialog: Get Program of location of bank into
  // file (where nothing may be yet), and Send Program of the program for
  // location from of file into location of bank, with a safety copy of that
  // location first when safetyCopy is set. False while the drum is not
  // connected.
  bool ProgramUploadInto(unsigned bank, unsigned location, const wxString& file);
  bool ProgramDownloadFrom(const wxString& file, unsigned from, unsigned bank, unsigned location,
                           bool safetyCopy);
  // The bank file of the last Get Bank this engine started; empty when none.
  wxString GetUploadFile() const { return m_uploadFile; }
  // The whole drum: all eight banks into a folder, and back.
  void DrumBackup();
  void DrumRestore();

  // Where the safety copies of this connection go.
  wxString GetBackupsFolder() const;

  wxString GetWorkingDir() const { return m_workingDir; }
  // The bank last chosen in a bank dialog (0 is Bank 1); the next dialog
  // preselects it. A new engine starts from the one the window hands it.
  int GetBank() const { return m_bank; }
  void SetBank(int bank);
  // The drum's software version as its last handshake reported it, while
  // the drum is connected; empty otherwise.
  wxString GetDrumSoftware() const;

private:
  enum EState {
    kStateSetup = 0,
    kStateHandshake = 2,
  };

  int m_state;
  // From the first query until the handshake's first outcome.
  bool m_waiting = true;
  // The main window; kept, not otherwise used.
  [[maybe_unused]] wxWindow* m_parent;
  Ivra::Port::CPortMIDI& m_port;
  IProgress& m_progress;
  std::unique_ptr<Protocol::CCtrl> m_ctrl;
  std::unique_ptr<CManager> m_manager;
  wxString m_workingDir;
  int m_bank;
  wxString m_uploadFile;
  // Where the bank flows' dialogs come from, and what the clients are made
  // with.
  IBankDialogs& m_dialogs;
  Connection::SSettings m_settings;
};
