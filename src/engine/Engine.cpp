#include "engine/Engine.h"

#include "protocol/Ctrl.h"
#include "transfer/IProgress.h"
#include "transfer/Manager.h"
#include "ui/DialogBankDownload.h"
#include "ui/DialogBankUpload.h"

namespace {

// The program-dump version this program speaks; a drum with another one,
// newer included, cannot be served.
constexpr int kProgDumpVersion = 3;

// The bank dialogs end their modal run with 0 when the user confirmed.
constexpr int kDialogConfirmed = 0;

}  // namespace

CEngine::CEngine(wxWindow* parent, Ivra::Port::CPortMIDI& port, IProgress& progress,
                 const wxString& workingDir)
    : m_state(kStateSetup),
      m_parent(parent),
      m_port(port),
      m_progress(progress),
      m_ctrl(std::make_unique<Protocol::CCtrl>(port, *this)),
      m_workingDir(workingDir),
      m_bank(0) {
  m_progress.SetStatusLabel("Handshaking...");
  m_state = kStateHandshake;
  m_ctrl->HandshakeAsync();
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
  if (result == Protocol::ICtrl::NoReply) {
    m_progress.SetStatusLabel("No reply from drum. Please check MIDI setup.");
    m_progress.OnRepeats(m_ctrl->GetRepeatCount());
    return;
  }
  if (result != Protocol::ICtrl::Success) {
    m_progress.SetStatusLabel(wxString::Format("Unable to connect to drum: %s",
                                               Protocol::CCtrl::GetResultString(result)));
    m_progress.OnRepeats(m_ctrl->GetRepeatCount());
    return;
  }
  const bool fit =
      m_ctrl->ProgDump_IsSupported() && m_ctrl->ProgDump_GetVersion() == kProgDumpVersion;
  m_manager.reset();
  if (fit) {
    m_progress.SetStatusLabel("Ready to roll");
    m_manager = std::make_unique<CManager>(m_port, m_progress);
  } else {
    m_progress.SetStatusLabel("The OS in your drum is too old. Please upgrade.");
  }
  m_progress.OnRepeats(m_ctrl->GetRepeatCount());
  m_progress.OnConnect(fit);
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
