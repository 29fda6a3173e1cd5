#include "transfer/Manager.h"

#include <wx/filename.h>

#include "file/File.h"
#include "file/QBINFileStream.h"
#include "ivra/filesystem/TempDir.h"
#include "protocol/ProgDump.h"
#include "transfer/DestCheck.h"
#include "transfer/FolderUnzip.h"
#include "transfer/FolderZip.h"
#include "transfer/ProgramDownload.h"
#include "transfer/ProgramUpload.h"
#include "transfer/Queue.h"

CManager::CManager(Ivra::Port::CPortMIDI& port, IProgress& progress)
    : m_port(port),
      m_progress(progress),
      m_progDump(std::make_unique<Protocol::ProgDump::CProgDump>(port, *this)) {}

CManager::~CManager() {
  TempDirDelete();
  QueueDelete();
  m_progDump.reset();
}

void CManager::BankUpload(unsigned bank, const wxString& file) {
  m_progress.SetStatusLabel("Getting bank...");
  if (!TempDirCreate()) {
    return;
  }
  const wxString name = wxFileName(file).GetName();
  QueueCreate("Get Bank",
              wxString::Format("Bank %d saved to file %s.", static_cast<int>(bank + 1), name));
  const wxString folder = m_tempDir->GetDir();
  for (unsigned i = 0; i < kPrograms; ++i) {
    const wxString path = wxString::Format(
        "%s%cProgram %03d.%s", folder, wxFileName::GetPathSeparator(), static_cast<int>(i), "tvxp");
    m_queue->Add(std::make_unique<Queue::CProgramUpload>(*m_progDump, bank, i, path));
  }
  m_queue->Add(std::make_unique<Queue::CFolderZip>(folder, file));
  QueueStart();
}

void CManager::BankDownload(const wxString& file, unsigned bank) {
  m_progress.SetStatusLabel("Sending bank...");
  if (!TempDirCreate()) {
    return;
  }
  // Every program file is unpacked and checked before the first one is sent,
  // so a bad archive changes nothing on the drum.
  Queue::CFolderUnzip unzip(file, m_tempDir->GetDir());
  if (unzip.Execute() != Queue::Success) {
    ShowError("Send Bank", "Bank archive seems corrupt");
    return;
  }
  const wxArrayString& files = unzip.GetFiles();
  if (files.GetCount() > kPrograms) {
    ShowError("Send Bank",
              wxString::Format("Bank archive contains too many files (%d, max is %d)",
                               static_cast<int>(files.GetCount()), static_cast<int>(kPrograms)));
    return;
  }
  CDestCheck check;
  QueueCreate("Send Bank", wxString::Format("File %s sent to Bank %d.", wxFileName(file).GetName(),
                                            static_cast<int>(bank + 1)));
  for (const wxString& path : files) {
    File::CFile meta;
    File::QBINFileInputStream in(path, &meta);
    const File::EResult r = in.Init();
    if (r != File::Success) {
      QueueDelete();
      ShowError("Send Bank", "Unable to open file " + path + ": " + File::GetErrorString(r));
      return;
    }
    // The destination is the location in the file's own header, never its
    // name or its place in the archive; the stored bank is not used.
    if (!check.AddDest(static_cast<unsigned>(meta.program))) {
      QueueDelete();
      ShowError("Send Bank", wxString::Format("There was a problem with the bank archive:\n\n%s",
                                              check.GetErrorString()));
      return;
    }
    m_queue->Add(std::make_unique<Queue::CProgramDownload>(*m_progDump, path, bank,
                                                           static_cast<unsigned>(meta.program)));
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

void CManager::QueueCreate(const wxString& title, const wxString& completionText) {
  QueueDelete();
  m_queue = std::make_unique<Queue::CQueue>();
  m_title = title;
  m_completionText = completionText;
}

void CManager::QueueDelete() {
  m_queue.reset();
}

void CManager::QueueStart() {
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
  m_tempDir = std::make_unique<CTempDir>();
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
