#include "transfer/Manager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <wx/datetime.h>
#include <wx/filename.h>

#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/TempDir.h"
#include "protocol/ProgDump.h"
#include "transfer/BankCheck.h"
#include "transfer/DrumFolder.h"
#include "transfer/FileTexts.h"
#include "transfer/FolderZip.h"
#include "transfer/ProgramDownload.h"
#include "transfer/ProgramUpload.h"
#include "transfer/Queue.h"
#include "transfer/RunTexts.h"
#include "transfer/SafetyCopies.h"
#include "transfer/SafetyCopy.h"

namespace {

constexpr const char* kSendBank = "Send Bank";
constexpr const char* kBackUpDrum = "Back Up Drum";
constexpr const char* kRestoreDrum = "Restore Drum";
constexpr const char* kGetProgram = "Get Program";
constexpr const char* kSendProgram = "Send Program";

wxString ProgramPath(const wxString& folder, unsigned location) {
  return wxString::Format("%s%cProgram %03d.%s", folder, wxFileName::GetPathSeparator(),
                          static_cast<int>(location), "tvxp");
}

// The programs of a checked bank in the order they are sent: ascending
// location, whatever the archive's order or names. Then a send that stops
// part-way has replaced a leading run of the file's locations.
std::vector<CBankCheck::SProgram> InSendingOrder(const CBankCheck& check) {
  std::vector<CBankCheck::SProgram> programs = check.GetPrograms();
  std::stable_sort(programs.begin(), programs.end(),
                   [](const CBankCheck::SProgram& a, const CBankCheck::SProgram& b) {
                     return a.meta.program < b.meta.program;
                   });
  return programs;
}

}  // namespace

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
  m_run = kRunGetBank;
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
              wxString::Format("Bank %d saved to file %s.", static_cast<int>(bank + 1), name));
  const wxString folder = m_tempDir->GetDir();
  for (unsigned i = 0; i < kPrograms; ++i) {
    auto job =
        std::make_unique<Queue::CProgramUpload>(*m_progDump, bank, i, ProgramPath(folder, i));
    job->SetStatusText(CRunTexts::GetProgress(bank, i));
    m_queue->Add(std::move(job));
  }
  m_queue->Add(std::make_unique<Queue::CFolderZip>(folder, file, replace));
  QueueStart();
}

void CManager::BankDownload(const wxString& file, unsigned bank) {
  BankDownload(file, bank, wxString());
}

void CManager::BankDownload(const wxString& file, unsigned bank, const wxString& backups) {
  m_run = kRunSendBank;
  m_progress.SetStatusLabel("Sending bank...");
  if (!TempDirCreate()) {
    return;
  }
  // Every program file is unpacked and checked before the first one is sent,
  // so a bad archive changes nothing on the drum.
  CBankCheck check;
  if (!check.Check(file, m_tempDir->GetDir())) {
    ShowError(kSendBank, check.GetErrorString());
    return;
  }
  m_sends.assign(1, SBankSend());
  SBankSend& send = m_sends.front();
  send.bank = bank;
  send.programs = check.GetProgramCount();
  m_backups = backups;
  wxString problem;
  if (!backups.empty() && !PrepareBackups(backups, bank, &problem)) {
    ShowError(kSendBank, Interrupted(wxString(kSendBank) + " failed: " + problem));
    return;
  }
  QueueCreate(kSendBank, wxString::Format("File %s sent to Bank %d.", wxFileName(file).GetName(),
                                          static_cast<int>(bank + 1)));
  if (!backups.empty() && !AddSafetyCopy(backups, send)) {
    QueueDelete();
    return;
  }
  unsigned index = 0;
  for (const CBankCheck::SProgram& program : InSendingOrder(check)) {
    auto job = std::make_unique<Queue::CProgramDownload>(
        *m_progDump, program.path, bank, static_cast<unsigned>(program.meta.program), program.entry,
        &send);
    job->SetStatusText(CRunTexts::SendProgress(bank, index++, send.programs));
    m_queue->Add(std::move(job));
  }
  QueueStart();
}

void CManager::ProgramUpload(unsigned bank, unsigned location, const wxString& file, bool replace) {
  m_run = kRunGetProgram;
  m_location = location;
  m_progress.SetStatusLabel("Getting program...");
  wxString problem;
  if (!Queue::CFolderZip::CheckTarget(file, replace, problem)) {
    ShowError(kGetProgram, problem);
    return;
  }
  if (!TempDirCreate()) {
    return;
  }
  QueueCreate(kGetProgram, CRunTexts::ProgramSaved(bank, location, wxFileName(file).GetName()));
  const wxString folder = m_tempDir->GetDir();
  auto job = std::make_unique<Queue::CProgramUpload>(*m_progDump, bank, location,
                                                     ProgramPath(folder, location));
  job->SetStatusText(CRunTexts::GetProgramProgress(bank, location));
  m_queue->Add(std::move(job));
  auto zip = std::make_unique<Queue::CFolderZip>(folder, file, replace);
  zip->SetEmptyText(CRunTexts::LocationEmpty(bank, location));
  m_queue->Add(std::move(zip));
  QueueStart();
}

void CManager::ProgramDownload(const wxString& file, unsigned bank, unsigned location,
                               const wxString& backups) {
  ProgramSend(file, -1, bank, location, backups);
}

void CManager::ProgramDownload(const wxString& file, unsigned from, unsigned bank,
                               unsigned location, const wxString& backups) {
  ProgramSend(file, static_cast<int>(from), bank, location, backups);
}

void CManager::ProgramSend(const wxString& file, int from, unsigned bank, unsigned location,
                           const wxString& backups) {
  m_run = kRunSendProgram;
  m_location = location;
  m_sends.clear();
  m_progress.SetStatusLabel("Sending program...");
  if (!TempDirCreate()) {
    return;
  }
  // A run refused before it began leaves no work folder behind.
  const auto refuse = [this](const wxString& text) {
    TempDirDelete();
    ShowError(kSendProgram, text);
  };
  // The whole file is checked as Send Bank checks it: a file that would not
  // send whole sends no part either.
  CBankCheck check;
  if (!check.Check(file, m_tempDir->GetDir())) {
    refuse(check.GetErrorString());
    return;
  }
  const std::vector<CBankCheck::SProgram>& programs = check.GetPrograms();
  const unsigned wanted = from < 0 ? location : static_cast<unsigned>(from);
  const CBankCheck::SProgram* program = nullptr;
  if (from < 0 && programs.size() == 1) {
    program = &programs.front();
  } else {
    for (const CBankCheck::SProgram& candidate : programs) {
      if (static_cast<unsigned>(candidate.meta.program) == wanted) {
        program = &candidate;
      }
    }
  }
  if (!program) {
    refuse(wxString(kSendProgram) +
           " failed: " + CRunTexts::NoProgramAt(wxFileName(file).GetName(), wanted));
    return;
  }
  m_sends.assign(1, SBankSend());
  SBankSend& send = m_sends.front();
  send.bank = bank;
  send.programs = 1;
  m_backups = backups;
  wxString problem;
  if (!backups.empty() &&
      !PrepareBackups(backups, CSafetyCopies::SCopyOf(bank, location), &problem)) {
    refuse(Interrupted(wxString(kSendProgram) + " failed: " + problem));
    return;
  }
  QueueCreate(kSendProgram, CRunTexts::ProgramSent(bank, location));
  if (!backups.empty() && !AddLocationCopy(backups, send, location)) {
    QueueDelete();
    TempDirDelete();
    return;
  }
  auto job = std::make_unique<Queue::CProgramDownload>(*m_progDump, program->path, bank, location,
                                                       program->entry, &send);
  job->SetStatusText(CRunTexts::SendProgramProgress(bank, location));
  m_queue->Add(std::move(job));
  QueueStart();
}

void CManager::DrumBackup(const wxString& folder, bool replace) {
  m_run = kRunBackup;
  m_folder = folder;
  m_saved = Queue::CDrumSave::SResult();
  m_progress.SetStatusLabel("Backing up the drum...");
  // Before the first program is fetched: a folder that cannot take the bank
  // files must not cost the user the whole run first.
  for (unsigned bank = 0; bank < CDrumFolder::kBanks; ++bank) {
    wxString problem;
    if (!Queue::CFolderZip::CheckTarget(CDrumFolder::Path(folder, bank), replace, problem)) {
      ShowError(kBackUpDrum, problem);
      return;
    }
  }
  if (!TempDirCreate()) {
    return;
  }
  std::vector<wxString> folders;
  for (unsigned bank = 0; bank < CDrumFolder::kBanks; ++bank) {
    folders.push_back(WorkSubfolder(wxString::Format("Bank %u", bank + 1)));
    if (folders.back().empty()) {
      return;
    }
  }
  QueueCreate(kBackUpDrum, wxString());
  for (unsigned bank = 0; bank < CDrumFolder::kBanks; ++bank) {
    for (unsigned i = 0; i < kPrograms; ++i) {
      auto job = std::make_unique<Queue::CProgramUpload>(*m_progDump, bank, i,
                                                         ProgramPath(folders[bank], i));
      job->SetStatusText(CRunTexts::BackupProgress(bank, i));
      m_queue->Add(std::move(job));
    }
  }
  m_queue->Add(std::make_unique<Queue::CDrumSave>(folders, folder, replace, m_saved));
  QueueStart();
}

void CManager::DrumRestore(const wxString& folder, const wxString& backups) {
  m_run = kRunRestore;
  m_folder = folder;
  m_backups = backups;
  m_sends.clear();
  m_progress.SetStatusLabel("Checking the bank files...");
  if (!TempDirCreate()) {
    return;
  }
  // Every bank file is checked before anything is sent: one that would stop
  // part-way keeps the whole drum as it is.
  std::vector<std::vector<CBankCheck::SProgram>> banks;
  for (unsigned bank : CDrumFolder::BanksPresent(folder)) {
    const wxString work = WorkSubfolder(wxString::Format("Bank %u", bank + 1));
    if (work.empty()) {
      return;
    }
    CBankCheck check;
    if (!check.Check(CDrumFolder::Path(folder, bank), work)) {
      ShowError(kRestoreDrum, CDrumFolder::FileName(bank) + ": " + check.GetErrorString());
      return;
    }
    SBankSend send;
    send.bank = bank;
    send.programs = check.GetProgramCount();
    send.untouched = check.GetUntouchedLocations();
    m_sends.push_back(send);
    banks.push_back(InSendingOrder(check));
  }
  if (m_sends.empty()) {
    ShowError(kRestoreDrum, CRunTexts::NoBankFiles(folder));
    return;
  }
  wxString problem;
  if (!backups.empty() && !PrepareBackups(backups, m_sends.front().bank, &problem)) {
    ShowError(kRestoreDrum, Interrupted(wxString(kRestoreDrum) + " failed: " + problem));
    return;
  }
  QueueCreate(kRestoreDrum, wxString());
  // Every copy is made before the first program goes: a copy that fails
  // leaves the whole drum as it was.
  if (!backups.empty()) {
    for (SBankSend& send : m_sends) {
      if (!AddSafetyCopy(backups, send)) {
        QueueDelete();
        return;
      }
    }
  }
  for (size_t i = 0; i < m_sends.size(); ++i) {
    SBankSend& send = m_sends[i];
    unsigned index = 0;
    for (const CBankCheck::SProgram& program : banks[i]) {
      auto job = std::make_unique<Queue::CProgramDownload>(
          *m_progDump, program.path, send.bank, static_cast<unsigned>(program.meta.program),
          program.entry, &send);
      job->SetStatusText(CRunTexts::RestoreProgress(send.bank, index++, send.programs));
      m_queue->Add(std::move(job));
    }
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
        QueueCompleted(Interrupted(m_title + " failed: " + m_queue->GetExecuteResultString()),
                       Failed);
        return;
      }
      QueueProcess();
      return;
    case Protocol::ProgDump::NoReply:
      QueueLost(Interrupted(m_title + " failed: No reply from drum"));
      return;
    default:
      QueueCompleted(Interrupted(m_title + " failed: " + m_queue->GetExecuteResultString()),
                     Failed);
      return;
  }
}

void CManager::ProgDump_OnDone(Protocol::ProgDump::EResult result) {
  if (!m_queue) {
    return;
  }
  if (result == Protocol::ProgDump::Success) {
    m_queue->OnDone();
    QueueProcess();
    return;
  }
  // A program the drum refused is not stored; one whose answer never came
  // may be.
  if (result != Protocol::ProgDump::NoReply) {
    for (SBankSend& send : m_sends) {
      send.unanswered = -1;
    }
  }
  const wxString text = Interrupted(m_title + " failed: " + m_progDump->GetDetailedResultString());
  if (result == Protocol::ProgDump::NoReply) {
    QueueLost(text);
  } else {
    QueueCompleted(text, Failed);
  }
}

void CManager::ProgDump_OnRepeat(unsigned send, unsigned sends) {
  // The step's own text comes back with the next step.
  m_progress.SetProgressText(CRunTexts::AskingAgain(send, sends));
}

void CManager::Stop(const wxString& reason) {
  if (!m_queue) {
    return;
  }
  const unsigned repeats = m_progDump->GetRepeatCount();
  const unsigned timeout = m_progDump->GetReplyTimeout();
  // The jobs hold the client: they go first. Then the client with its
  // pending request and reply timer; the fresh one waits for nothing, so a
  // late reply finds no request it answers.
  QueueDelete();
  m_progDump.reset();
  m_progDump = std::make_unique<Protocol::ProgDump::CProgDump>(m_port, *this, timeout);
  if (reason.empty()) {
    EndRun(Interrupted(m_title + " cancelled"), Completed, false, false, repeats);
  } else {
    EndRun(Interrupted(m_title + " failed: " + reason), Failed, false, false, repeats);
  }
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
    // The program about to be asked for or sent ("Getting bank 3: program 17
    // of 50"); the archive steps are over in a moment and have no step text.
    m_progress.SetProgressText(m_queue->GetNextStatusText());
    if (m_progress.SetProgress(static_cast<float>(m_queue->GetProgress()))) {
      QueueCompleted(Interrupted(m_title + " cancelled"), Completed);
      return;
    }
    const Queue::EResult r = m_queue->Process();
    if (r == Queue::QueueEmpty) {
      QueueCompleted(CompletionText(), Completed, m_run == kRunBackup || m_run == kRunRestore);
      return;
    }
    if (r != Queue::Success) {
      QueueCompleted(Interrupted(m_title + " failed: " + m_queue->GetExecuteResultString()),
                     Failed);
      return;
    }
    if (!m_queue->IsActionCompleted()) {
      return;
    }
  }
}

void CManager::QueueCompleted(const wxString& text, EQueueResult how, bool summary) {
  EndRun(text, how, summary, false, m_progDump->GetRepeatCount());
}

void CManager::QueueLost(const wxString& text) {
  EndRun(text, Failed, false, true, m_progDump->GetRepeatCount());
}

void CManager::EndRun(const wxString& text, EQueueResult how, bool summary, bool lost,
                      unsigned repeats) {
  const wxString shown = text;
  m_progress.SetStatusLabel(shown);
  if (lost) {
    m_progress.OnConnect(false);
  }
  m_progress.OnRepeats(repeats);
  if (how == Failed) {
    m_progress.ShowDialog(m_title, shown, IProgress::kDlgError);
  } else if (summary) {
    m_progress.ShowDialog(m_title, shown, IProgress::kDlgInfo);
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

wxString CManager::WorkSubfolder(const wxString& name) {
  const wxString path = wxFileName(m_tempDir->GetDir(), name).GetFullPath();
  // The work folder is fresh and ours alone: nothing can be there yet.
  if (::mkdir(path.fn_str(), 0700) != 0) {
    const wxString text = "Unable to create temp dir in " + CFileTexts::Name(m_tempDir->GetDir()) +
                          ": " + Ivra::FileSystem::GetErrorString(errno);
    m_progress.SetStatusLabel(text);
    return wxString();
  }
  return path;
}

bool CManager::PrepareBackups(const wxString& backups, const CSafetyCopies::SCopyOf& of,
                              wxString* text) {
  int error = 0;
  if (!Ivra::FileSystem::CreatePrivateDir(backups, &error)) {
    *text = "Unable to create folder " + CFileTexts::Name(backups) + ": " +
            Ivra::FileSystem::GetErrorString(error);
    return false;
  }
  return Queue::CFolderZip::CheckTarget(CSafetyCopies::FreePath(backups, of, wxDateTime::Now()),
                                        false, *text);
}

bool CManager::AddSafetyCopy(const wxString& backups, SBankSend& send) {
  const wxString folder = WorkSubfolder(wxString::Format("Copy of bank %u", send.bank + 1));
  if (folder.empty()) {
    return false;
  }
  for (unsigned i = 0; i < kPrograms; ++i) {
    auto job =
        std::make_unique<Queue::CProgramUpload>(*m_progDump, send.bank, i, ProgramPath(folder, i));
    job->SetStatusText(CRunTexts::CopyProgress(send.bank, i));
    m_queue->Add(std::move(job));
  }
  m_queue->Add(std::make_unique<Queue::CSafetyCopy>(folder, backups, send));
  return true;
}

bool CManager::AddLocationCopy(const wxString& backups, SBankSend& send, unsigned location) {
  const wxString folder =
      WorkSubfolder(wxString::Format("Copy of bank %u location %u", send.bank + 1, location + 1));
  if (folder.empty()) {
    return false;
  }
  auto job = std::make_unique<Queue::CProgramUpload>(*m_progDump, send.bank, location,
                                                     ProgramPath(folder, location));
  job->SetStatusText(CRunTexts::CopyProgramProgress(send.bank, location));
  m_queue->Add(std::move(job));
  m_queue->Add(std::make_unique<Queue::CSafetyCopy>(folder, backups, send, location));
  return true;
}

wxString CManager::Interrupted(const wxString& first) const {
  switch (m_run) {
    case kRunSendBank:
      return m_sends.empty() ? first : CRunTexts::Join(first, CRunTexts::SendState(m_sends[0]));
    case kRunBackup:
      return CRunTexts::Join(first, CRunTexts::BackupState(m_folder, m_saved.saved));
    case kRunRestore:
      return CRunTexts::Join(first, CRunTexts::RestoreState(m_sends, m_backups));
    case kRunSendProgram:
      return m_sends.empty()
                 ? first
                 : CRunTexts::Join(first, CRunTexts::ProgramSendState(m_sends[0], m_location));
    case kRunGetBank:
    case kRunGetProgram:
      break;
  }
  return first;
}

wxString CManager::CompletionText() const {
  switch (m_run) {
    case kRunBackup:
      return CRunTexts::BackupDone(m_folder, m_saved.saved, m_saved.empty, m_saved.removed);
    case kRunRestore:
      return CRunTexts::RestoreDone(m_folder, m_sends);
    case kRunSendBank:
      // The bank as it was is in a file of the backups folder: the text
      // names it, so the user knows where to turn.
      return m_sends.empty() ? m_completionText
                             : CRunTexts::Join(m_completionText, CRunTexts::CopyKept(m_sends[0]));
    case kRunGetBank:
    case kRunGetProgram:
    case kRunSendProgram:
      break;
  }
  return m_completionText;
}
