/*
 * Runs one connection: the constructor sends the first query, the control client answers later
 * through Ctrl_OnDone, and a fit drum gets a transfer manager. From then on m_manager doubles as
 * the connected flag: the transfer flows test it first and, when it is null, do nothing or return
 * false. The flows with a dialog test it again afterwards, because Ctrl_OnDone can replace or drop
 * the manager while the dialog runs its own event loop.
 */
#include "engine/Engine.h"

#include "connection/BackupsFolder.h"
#include "connection/Connection.h"
#include "engine/IBankDialogs.h"
#include "protocol/Ctrl.h"
#include "transfer/IProgress.h"
#include "transfer/Manager.h"

CEngine::CEngine(wxWindow* parent, Ivra::Port::CPortMIDI& port, IProgress& progress,
                 IBankDialogs& dialogs, const wxString& workingDir,
                 const Connection::SSettings& settings)
    : m_state(kStateSetup),
      m_parent(parent),
      m_port(port),
      m_progress(progress),
      m_ctrl(Connection::CreateControlClient(port, *this, settings)),
      m_workingDir(workingDir),
      m_bank(0),
      m_dialogs(dialogs),
      m_settings(settings) {
  // From the moment the first query goes out.
  m_state = kStateHandshake;
  // Must follow the change of state: Ctrl_OnDone drops an outcome that arrives while the state is
  // still kStateSetup.
  Connection::StartHandshake(*m_ctrl, m_progress);
}

// The control client first, then the transfer manager.
CEngine::~CEngine() {
  // Left to themselves the members would go in reverse order of declaration, the manager first;
  // these resets turn that round.
  m_ctrl.reset();
  m_manager.reset();
}

void CEngine::Abort() {}

void CEngine::StopRun(const wxString& reason) {
  if (m_manager) {
    m_manager->Stop(reason);
  }
}

bool CEngine::IsRunning() const {
  return m_manager && m_manager->IsRunning();
}

void CEngine::Ctrl_OnDone(Protocol::ICtrl::EResult result) {
  // Nothing moves the state on after the handshake, so a later outcome is judged again: a reply
  // after a time-out can still connect the drum.
  if (m_state != kStateHandshake) {
    return;
  }
  m_waiting = false;
  const Connection::SVerdict verdict = Connection::Judge(result, *m_ctrl);
  if (!verdict.answered) {
    // The window stays as it was: disconnected.
    m_progress.SetStatusLabel(verdict.text);
    m_progress.OnRepeats(m_ctrl->GetRepeatCount());
    return;
  }
  // Dropped for an unfit drum too, and before a new one is made, so this engine never has two
  // managers on the port.
  m_manager.reset();
  m_progress.SetStatusLabel(verdict.text);
  if (verdict.fit) {
    m_manager = Connection::CreateManager(m_port, m_progress, m_settings);
  }
  m_progress.OnRepeats(m_ctrl->GetRepeatCount());
  // Comes last, when m_manager already matches the verdict, so a sink that calls back into the
  // engine meets the new state.
  m_progress.OnConnect(verdict.fit);
}

void CEngine::BankUpload() {
  if (!m_manager) {
    return;
  }
  IBankDialogs::SChoice choice;
  // The drum's replies are handled while the dialog is open; the manager
  // that was there when it opened need not be there when it closes.
  if (!m_dialogs.RunBankUpload(m_workingDir, m_bank, &choice) || !m_manager) {
    return;
  }
  // Kept only after a confirmed choice; a cancelled dialog leaves folder, bank and file name as
  // they were.
  m_workingDir = choice.path;
  m_bank = choice.bank;
  m_uploadFile = choice.file;
  m_manager->BankUpload(static_cast<unsigned>(m_bank), choice.file, choice.replace);
}

bool CEngine::BankUploadInto(unsigned bank, const wxString& file) {
  if (!m_manager || bank >= static_cast<unsigned>(Connection::kBanks)) {
    return false;
  }
  m_uploadFile = file;
  m_manager->BankUpload(bank, file, false);
  // True means that the run was handed to the manager, not that it succeeded.
  return true;
}

void CEngine::BankDownload() {
  BankDownload(wxString());
}

void CEngine::BankDownload(const wxString& file) {
  if (!m_manager) {
    return;
  }
  IBankDialogs::SChoice choice;
  if (!m_dialogs.RunBankDownload(m_workingDir, m_bank, file, &choice) || !m_manager) {
    return;
  }
  m_workingDir = choice.path;
  m_bank = choice.bank;
  // The folder argument carries the choice: an empty string when no safety copy is wanted.
  m_manager->BankDownload(choice.file, static_cast<unsigned>(m_bank),
                          choice.safetyCopy ? GetBackupsFolder() : wxString());
}

bool CEngine::ProgramUploadInto(unsigned bank, unsigned location, const wxString& file) {
  if (!m_manager || bank >= static_cast<unsigned>(Connection::kBanks) ||
      location >= CManager::kPrograms) {
    return false;
  }
  // Leaves m_uploadFile alone, so GetUploadFile still names the last bank file.
  m_manager->ProgramUpload(bank, location, file, false);
  return true;
}

bool CEngine::ProgramDownloadFrom(const wxString& file, unsigned from, unsigned bank,
                                  unsigned location, bool safetyCopy) {
  if (!m_manager || bank >= static_cast<unsigned>(Connection::kBanks) ||
      location >= CManager::kPrograms || from >= CManager::kPrograms) {
    return false;
  }
  m_manager->ProgramDownload(file, from, bank, location,
                             safetyCopy ? GetBackupsFolder() : wxString());
  return true;
}

void CEngine::DrumBackup() {
  if (!m_manager) {
    return;
  }
  IBankDialogs::SDrumChoice choice;
  if (!m_dialogs.RunDrumBackup(m_workingDir, &choice) || !m_manager) {
    return;
  }
  // Unlike the bank flows, this one does not keep the chosen folder as m_workingDir.
  m_manager->DrumBackup(choice.folder, choice.replace);
}

void CEngine::DrumRestore() {
  if (!m_manager) {
    return;
  }
  IBankDialogs::SDrumChoice choice;
  if (!m_dialogs.RunDrumRestore(m_workingDir, &choice) || !m_manager) {
    return;
  }
  m_manager->DrumRestore(choice.folder, choice.safetyCopy ? GetBackupsFolder() : wxString());
}

wxString CEngine::GetBackupsFolder() const {
  return m_settings.backupsFolder.empty() ? Connection::GetBackupsFolder()
                                          : m_settings.backupsFolder;
}

void CEngine::SetBank(int bank) {
  // Anything else is no bank the dialogs could offer.
  if (bank >= 0 && bank < Connection::kBanks) {
    m_bank = bank;
  }
}

wxString CEngine::GetDrumSoftware() const {
  // m_ctrl exists from construction on, so only m_manager can tell whether a drum is connected.
  return m_manager ? Connection::GetDrumSoftwareText(*m_ctrl) : wxString();
}
