#include "engine/Engine.h"

#include "connection/Connection.h"
#include "protocol/Ctrl.h"
#include "transfer/IProgress.h"
#include "transfer/Manager.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"

namespace {

// The bank dialogs end their modal run with 0 when the user confirmed.
constexpr int kDialogConfirmed = 0;

}  // namespace

CEngine::CEngine(wxWindow* parent, Ivra::Port::CPortMIDI& port, IProgress& progress,
                 const wxString& workingDir)
    : m_state(kStateSetup),
      m_parent(parent),
      m_port(port),
      m_progress(progress),
      m_ctrl(Connection::CreateControlClient(port, *this)),
      m_workingDir(workingDir),
      m_bank(0) {
  // From the moment the first query goes out.
  m_state = kStateHandshake;
  Connection::StartHandshake(*m_ctrl, m_progress);
}

// The control client first, then the transfer manager.
CEngine::~CEngine() {
  m_ctrl.reset();
  m_manager.reset();
}

void CEngine::Abort() {}

void CEngine::Ctrl_OnDone(Protocol::ICtrl::EResult result) {
  if (m_state != kStateHandshake) {
    return;
  }
  const Connection::SVerdict verdict = Connection::Judge(result, *m_ctrl);
  if (!verdict.answered) {
    // The window stays as it was: disconnected.
    m_progress.SetStatusLabel(verdict.text);
    return;
  }
  m_manager.reset();
  m_progress.SetStatusLabel(verdict.text);
  if (verdict.fit) {
    m_manager = Connection::CreateManager(m_port, m_progress);
  }
  m_progress.OnConnect(verdict.fit);
}

void CEngine::BankUpload() {
  if (!m_manager) {
    return;
  }
  CDialogBankUpload dialog;
  dialog.SetWorkingDir(m_workingDir);
  dialog.SetBank(m_bank);
  // The drum's replies are handled while the dialog is open; the manager
  // that was there when it opened need not be there when it closes.
  if (dialog.ShowModal() != kDialogConfirmed || !m_manager) {
    return;
  }
  m_workingDir = dialog.GetPath();
  m_bank = dialog.GetBank();
  m_manager->BankUpload(static_cast<unsigned>(m_bank), dialog.GetFile());
}

void CEngine::BankDownload() {
  BankDownload(wxString());
}

void CEngine::BankDownload(const wxString& file) {
  if (!m_manager) {
    return;
  }
  CDialogBankDownload dialog;
  dialog.SetWorkingDir(m_workingDir);
  dialog.SetBank(m_bank);
  if (!file.empty()) {
    dialog.SetFile(file);
  }
  if (dialog.ShowModal() != kDialogConfirmed || !m_manager) {
    return;
  }
  m_workingDir = dialog.GetPath();
  m_bank = dialog.GetBank();
  m_manager->BankDownload(dialog.GetFile(), static_cast<unsigned>(m_bank));
}
