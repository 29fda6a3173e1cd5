#include "transfer/Manager.h"

#include <wx/filename.h>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/TempDir.h"
#include "protocol/ProgDump.h"
#include "transfer/BankCheck.h"
#include "transfer/FolderZip.h"
#include "transfer/ProgramDownload.h"
#include "transfer/ProgramUpload.h"
#include "transfer/Queue.h"

CManager::CManager(Ivra::Port::CPortMIDI& port, IProgress& progress)
    : CManager(port, progress, SSettings()) {}

CManager::CManager(Ivra::Port::CPortMIDI& port, IProgress& progress, const SSettings& settings)
    : m_port(port),
      m_progress(progress),
      m_workFolderBase(settings.workFolderBase),
      m_progDump(
          std::make_unique<Protocol::ProgDump::CProgDump>(port, *this, settings.replyTimeout)) {}

CManager::~CManager() {
  TempDirDelete();
  QueueDelete();
  m_progDump.reset();
}

void CManager::BankUpload(unsigned bank, const wxString& file) {
  // The save dialog and tamvex-cli ask before they let an existing file of
  // that name go (the same test as here), so that file may be replaced;
  // anything else there, or anything that appears later, may not.
  BankUpload(bank, file, Ivra::FileSystem::Fix_DoesFileExist(file));
}

void CManager::BankUpload(unsigned bank, const wxString& file, bool replace) {
  m_progress.SetStatusLabel("Getting bank...");
  // Before the first program is fetched: a bank file that cannot be written
  // must not cost the user the whole transfer first.
  wxString problem;
  if (!Queue::CFolderZip::CheckTarget(file, replace, problem)) {
    ShowError("Get Bank", problem);
    return;
  }
  if (!TempDirCreate()) {
    return;
  }
  const wxString name = wxFileName(file).GetName();
  QueueCreate("Get Bank",
              wxString::Format("Bank %d saved to file %s.", static_cast<int>(bank + 1), name),
              wxString::Format("Getting bank %d", static_cast<int>(bank + 1)), kPrograms);
  const wxString folder = m_tempDir->GetDir();
  for (unsigned i = 0; i < kPrograms; ++i) {
    const wxString path = wxString::Format(
        "%s%cProgram %03d.%s", folder, wxFileName::GetPathSeparator(), static_cast<int>(i), "tvxp");
    m_queue->Add(std::make_unique<Queue::CProgramUpload>(*m_progDump, bank, i, path));
  }
  m_queue->Add(std::make_unique<Queue::CFolderZip>(folder, file, replace));
  QueueStart();
}

void CManager::BankDownload(const wxString& file, unsigned bank) {
  m_progress.SetStatusLabel("Sending bank...");
  if (!TempDirCreate()) {
    return;
  }
  // Every program file is unpacked and checked before the first one is sent,
  // so a bad archive changes nothing on the drum.
  CBankCheck check;
  if (!check.Check(file, m_tempDir->GetDir())) {
    ShowError("Send Bank", check.GetErrorString());
    return;
  }
  QueueCreate("Send Bank",
              wxString::Format("File %s sent to Bank %d.", wxFileName(file).GetName(),
                               static_cast<int>(bank + 1)),
              wxString::Format("Sending bank %d", static_cast<int>(bank + 1)),
              static_cast<unsigned>(check.GetPrograms().size()));
  for (const CBankCheck::SProgram& program : check.GetPrograms()) {
    m_queue->Add(std::make_unique<Queue::CProgramDownload>(
        *m_progDump, program.path, bank, static_cast<unsigned>(program.meta.program),
        program.entry));
  }
  QueueStart();
}

void CManager::ProgDump_OnData(Protocol::ProgDump::EResult result,
                               const Protocol::ProgDump::IProgDump::SData& data) {
  if (!m_queue) {
    return;
  }
  switch (result) {
    case Protocol::ProgDump::Success:
      if (m_queue->OnData(data) != Queue::Success) {
        QueueCompleted(m_title + " failed: " + m_queue->GetExecuteResultString(), Failed);
        return;
      }
      QueueProcess();
      return;
    case Protocol::ProgDump::NoReply:
      QueueCompleted(m_title + " failed: No reply from drum", Failed);
      return;
    default:
      QueueCompleted(m_title + " failed: " + m_queue->GetExecuteResultString(), Failed);
      return;
  }
}

void CManager::ProgDump_OnDone(Protocol::ProgDump::EResult result) {
  if (!m_queue) {
    return;
  }
  if (result == Protocol::ProgDump::Success) {
    QueueProcess();
    return;
  }
  QueueCompleted(m_title + " failed: " + m_progDump->GetDetailedResultString(), Failed);
}

void CManager::QueueCreate(const wxString& title, const wxString& completionText,
                           const wxString& stepTitle, unsigned steps) {
  QueueDelete();
  m_queue = std::make_unique<Queue::CQueue>();
  m_title = title;
  m_completionText = completionText;
  m_stepTitle = stepTitle;
  m_steps = steps;
}

void CManager::QueueDelete() {
  m_queue.reset();
}

// A bank transfer is one run of the program-dump client: a request that gets
// no answer goes again only after the drum has answered one of this run.
void CManager::QueueStart() {
  m_progDump->BeginRun();
  m_progress.OnBusy();
  QueueProcess();
}

// Progress is reported, and a cancel request seen, only between two jobs,
// never while a request to the drum is outstanding.
void CManager::QueueProcess() {
  for (;;) {
    if (m_progress.SetProgress(static_cast<float>(m_queue->GetProgress()))) {
      QueueCompleted(m_title + " cancelled", Completed);
      return;
    }
    // The program about to be asked for or sent; the archive step after the
    // programs of a Get Bank is over in a moment and has no step text.
    const unsigned next = m_queue->GetStarted();
    if (next < m_steps) {
      m_progress.SetProgressText(
          wxString::Format("%s: program %u of %u", m_stepTitle, next + 1, m_steps));
    }
    const Queue::EResult r = m_queue->Process();
    if (r == Queue::QueueEmpty) {
      QueueCompleted(m_completionText, Completed);
      return;
    }
    if (r != Queue::Success) {
      QueueCompleted(m_title + " failed: " + m_queue->GetExecuteResultString(), Failed);
      return;
    }
    if (!m_queue->IsActionCompleted()) {
      return;
    }
  }
}

void CManager::QueueCompleted(const wxString& text, EQueueResult how) {
  const wxString shown = text;
  m_progress.SetStatusLabel(shown);
  m_progress.OnRepeats(m_progDump->GetRepeatCount());
  if (how == Failed) {
    m_progress.ShowDialog(m_title, shown, IProgress::kDlgError);
  }
  TempDirDelete();
  QueueDelete();
  m_progress.OnReady();
}

void CManager::ShowError(const wxString& caption, const wxString& text) {
  m_progress.SetStatusLabel(text);
  m_progress.ShowDialog(caption, text, IProgress::kDlgError);
}

bool CManager::TempDirCreate() {
  // The folder of an earlier run that ended early goes first.
  TempDirDelete();
  m_tempDir = std::make_unique<CTempDir>(m_workFolderBase);
  if (!m_tempDir->IsOk()) {
    m_progress.SetStatusLabel(m_tempDir->GetErrorString());
    m_tempDir.reset();
    return false;
  }
  return true;
}

void CManager::TempDirDelete() {
  m_tempDir.reset();
}
