#include "cli/CliApp.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "Version.h"
#include "cli/Compose.h"
#include "cli/Inspect.h"
#include "cli/Label.h"
#include "connection/BackupsFolder.h"
#include "connection/BankFile.h"
#include "connection/ConfigStore.h"
#include "connection/Connection.h"
#include "connection/Texts.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/TempDir.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/PortWatch.h"
#include "ivra/midi/Stream.h"
#include "ivra/midi/StreamSpec.h"
#include "protocol/Ctrl.h"
#include "transfer/BankCheck.h"
#include "transfer/DrumFolder.h"
#include "transfer/FolderZip.h"
#include "transfer/Manager.h"
#include "transfer/RunTexts.h"

namespace Cli {

namespace {

void PutLine(std::FILE* to, const wxString& text) {
  std::fprintf(to, "%s\n", static_cast<const char*>(text.utf8_str()));
  std::fflush(to);
}

// Requests sent again after lost or damaged replies, on a line of their own
// beside the run's outcome.
void PutRepeats(unsigned count) {
  if (count > 0) {
    PutLine(stderr, CTransmitBase::GetRepeatText(count));
  }
}

// Called by the toolkit from its main loop, or from CheckSignal, never in
// the signal's own context: the toolkit's handler only notes the signal.
void OnSignal(int signal) {
  static_cast<CCliApp*>(wxTheApp)->OnInterrupt(signal);
}

}  // namespace

CCliApp::CCliApp() {
  SetAppName(Connection::kAppName);
  SetVendorName(Connection::kVendorName);
  Bind(Ivra::MIDI::wxEVT_MIDI_PORTS, &CCliApp::OnPorts, this);
}

CCliApp::~CCliApp() = default;

int CCliApp::OnRun() {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i].utf8_str());
  }
  const int exit = Run(arguments);
  Release();
  return exit;
}

int CCliApp::Run(const std::vector<std::string>& arguments) {
  std::string error;
  if (!ParseOptions(arguments, &m_options, &error)) {
    std::fprintf(stderr, "tamvex-cli: %s\nTry 'tamvex-cli --help'.\n", error.c_str());
    return kExitUsage;
  }
  if (m_options.help) {
    std::fputs(GetUsage().c_str(), stdout);
    return kExitOK;
  }
  if (m_options.version) {
    std::printf("tamvex-cli %s (build %d)\n", Tamvex::kVersion, Tamvex::kBuild);
    return kExitOK;
  }
  Connection::SetUpMIDI();
  // The name other programs' patchbays show for us.
  (void)Ivra::MIDI::SetMIDIClientName("tamvex-cli");
  // The built-in drum needs no other MIDI service: none is opened, whatever
  // --midi-api or TAMVEX_MIDI_API say (--emulator names both ports).
  if (m_options.emulator && !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin)) {
    PutLine(stderr, "tamvex-cli: the MIDI API cannot be changed now");
    return kExitFailure;
  }
  if (!m_options.emulator && m_options.api && !Ivra::MIDI::SelectMIDIApi(*m_options.api)) {
    PutLine(stderr, "tamvex-cli: the MIDI API cannot be changed now");
    return kExitFailure;
  }
  // The work folder of a run that crashed (this program's or the window's)
  // goes now, not only with the next transfer.
  CTempDir::RemoveLeftovers(CTempDir::GetDefaultBase());
  switch (m_options.command) {
    case ECommand::kPorts:
      return ListPorts();
    case ECommand::kInspect:
      return RunInspect();
    case ECommand::kCompose:
      return Compose(wxString::FromUTF8(m_options.file), m_options.items, m_options.bank,
                     m_options.force, stdout, stderr, m_settings.workFolderBase);
    case ECommand::kLabel:
      return Label(wxString::FromUTF8(m_options.file), m_options.location,
                   wxString::FromUTF8(m_options.text), stdout, stderr, m_settings.workFolderBase);
    default:
      return RunOnDrum();
  }
}

int CCliApp::ListPorts() {
  for (int i = 0; i < Ivra::MIDI::CMIDIIn::GetNumDevs(); ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    if (Ivra::MIDI::CMIDIIn::GetDevCaps(static_cast<unsigned>(i), &caps)) {
      std::printf("in: %s\n", caps.GetName().data());
    }
  }
  for (int i = 0; i < Ivra::MIDI::CMIDIOut::GetNumDevs(); ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    if (Ivra::MIDI::CMIDIOut::GetDevCaps(static_cast<unsigned>(i), &caps)) {
      std::printf("out: %s\n", caps.GetName().data());
    }
  }
  // A sequencer that refuses us lists only the built-in drum: not a listing
  // to take for the whole truth.
  const std::string problem = Ivra::MIDI::GetMIDIListingProblem();
  if (!problem.empty()) {
    PutLine(stderr, "tamvex-cli: the MIDI devices cannot be listed: " + problem);
    return kExitFailure;
  }
  return kExitOK;
}

int CCliApp::RunInspect() {
  InstallSignalHandlers();
  return Inspect(wxString::FromUTF8(m_options.file), stdout, stderr, m_settings.workFolderBase,
                 wxString(), [this] {
                   // No main loop runs: the signals noted so far are handled
                   // here, between two steps.
                   CheckSignal();
                   return m_signal;
                 });
}

void CCliApp::InstallSignalHandlers() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old;
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    SetSignalHandler(signal, &OnSignal);
  }
}

bool CCliApp::PrepareFile(int* exit) {
  *exit = kExitFailure;
  wxFileName file(wxString::FromUTF8(m_options.file));
  file.MakeAbsolute();
  m_file = file.GetFullPath();
  if (m_options.command == ECommand::kSendBank || m_options.command == ECommand::kSendProgram) {
    // Before the handshake, in the words Send Bank itself would use.
    wxString problem;
    if (!CBankCheck::CheckReadable(m_file, problem)) {
      PutLine(stderr, problem);
      return false;
    }
    return true;
  }
  if (m_options.command == ECommand::kGetBank || m_options.command == ECommand::kGetProgram) {
    m_file = Connection::WithBankExtension(m_file);
    if (Connection::ReplacesAFile(m_file) && !m_options.force) {
      PutLine(stderr, Connection::AlreadyExistsText(m_file) + " Give --force to replace it.");
      return false;
    }
    // Before the handshake, in the words Get Bank itself would use: a target
    // that cannot be written costs no time at the drum.
    wxString problem;
    if (!Queue::CFolderZip::CheckTarget(m_file, m_options.force, problem)) {
      PutLine(stderr, problem);
      return false;
    }
  }
  if (m_options.command == ECommand::kBackup) {
    return PrepareBackupFolder();
  }
  if (m_options.command == ECommand::kRestore) {
    return PrepareRestoreFolder();
  }
  return true;
}

// A new folder for each backup is the usual way, so DIR is made when the
// folder it goes in is there; bank files in it are replaced only with
// --force, as get-bank's FILE.
bool CCliApp::PrepareBackupFolder() {
  const wxString parent = wxFileName(m_file).GetPath();
  if (!Ivra::FileSystem::Fix_DoesDirExist(m_file)) {
    if (CDrumFolder::IsThere(m_file)) {
      PutLine(stderr, "Not a folder: " + m_file);
      return false;
    }
    if (!Ivra::FileSystem::Fix_DoesDirExist(parent)) {
      PutLine(stderr, "No such folder: " + parent);
      return false;
    }
    if (::mkdir(m_file.fn_str(), 0777) != 0) {
      PutLine(stderr,
              "Unable to create folder " + m_file + ": " + Ivra::FileSystem::GetErrorString(errno));
      return false;
    }
  }
  if (!m_options.force) {
    for (unsigned bank : CDrumFolder::BanksPresent(m_file)) {
      PutLine(stderr, Connection::AlreadyExistsText(CDrumFolder::Path(m_file, bank)) +
                          " Give --force to replace it.");
      return false;
    }
  }
  return true;
}

// Before the handshake, in the words the restore itself would use; the
// whole check of every file follows before anything is sent.
bool CCliApp::PrepareRestoreFolder() {
  if (!Ivra::FileSystem::Fix_DoesDirExist(m_file)) {
    PutLine(stderr, "No such folder: " + m_file);
    return false;
  }
  const std::vector<unsigned> banks = CDrumFolder::BanksPresent(m_file);
  if (banks.empty()) {
    PutLine(stderr, CRunTexts::NoBankFiles(m_file));
    return false;
  }
  for (unsigned bank : banks) {
    wxString problem;
    if (!CBankCheck::CheckReadable(CDrumFolder::Path(m_file, bank), problem)) {
      PutLine(stderr, CDrumFolder::FileName(bank) + ": " + problem);
      return false;
    }
  }
  return true;
}

int CCliApp::RunOnDrum() {
  // From here on the signals are seen on the main event loop, once it runs.
  InstallSignalHandlers();
  m_phase = EPhase::kHandshake;
  int exit = kExitOK;
  if (!PrepareFile(&exit)) {
    return exit;
  }
  m_progress = std::make_unique<CConsoleProgress>(stdout, ::isatty(STDOUT_FILENO) == 1,
                                                  [this] { CallAfter([this] { OnRunEnded(); }); });
  // Before the ports open: a port that goes between the two is told of.
  // The built-in ports never go, and watching them would start no other
  // MIDI service.
  if (!m_options.emulator) {
    m_portWatch = std::make_unique<Ivra::MIDI::CPortWatch>(*this);
  }
  OpenPorts();
  // A named port that does not open is the failure, said by name and
  // reason, one line each; a run with one direction would only time out.
  if (m_stream && !m_stream->GetOpenFailure().empty()) {
    wxStringTokenizer lines(m_stream->GetOpenFailure(), "\n");
    while (lines.HasMoreTokens()) {
      PutLine(stderr, "tamvex-cli: " + lines.GetNextToken());
    }
    return kExitFailure;
  }
  if (!m_stream || !m_stream->IsOpen()) {
    PutLine(stderr, Connection::kSelectPorts);
    return kExitFailure;
  }
  CallAfter([this] {
    m_ctrl = Connection::CreateControlClient(m_port, *this, m_settings);
    Connection::StartHandshake(*m_ctrl, *m_progress);
  });
  MainLoop();
  return m_exit;
}

void CCliApp::OpenPorts() {
  Ivra::MIDI::CStreamSpec spec;
  if (m_options.emulator) {
    spec = Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, 8,
                                   2048);
  } else {
    if (!m_options.in || !m_options.out) {
      const std::unique_ptr<wxFileConfig> store =
          Connection::OpenConfigStore(Ivra::FileSystem::EConfigAccess::kReadOnly);
      wxConfigBase* previous = wxConfigBase::Set(store.get());
      spec.ConfigRead();
      wxConfigBase::Set(previous);
    }
    if (m_options.in) {
      spec.SetInputName(wxString::FromUTF8(*m_options.in));
    }
    if (m_options.out) {
      spec.SetOutputName(wxString::FromUTF8(*m_options.out));
    }
  }
  m_spec = spec;
  m_stream = Connection::OpenPortPair(spec, m_port);
}

void CCliApp::OnPorts(Ivra::MIDI::CEventPorts& event) {
  const wxString chosen = event.IsSource() ? m_spec.GetInputName() : m_spec.GetOutputName();
  using Ivra::MIDI::EPortChange;
  const bool went = !chosen.empty() &&
                    ((event.GetChange() == EPortChange::kRemoved && event.GetName() == chosen) ||
                     (event.GetChange() == EPortChange::kRenamed && event.GetOldName() == chosen &&
                      event.GetName() != chosen));
  if (!went) {
    return;
  }
  const wxString text = Connection::GetPortGoneText(event.IsSource(), chosen);
  switch (m_phase) {
    case EPhase::kTransfer:
      // A run that has just ended keeps its outcome, which is on its way.
      if (m_progress->HasEnded()) {
        return;
      }
      if (m_manager && m_manager->IsRunning()) {
        // "Get Bank failed: MIDI input ... is gone.", reported as the run's
        // failure when it has ended.
        m_manager->Stop(text);
        return;
      }
      break;
    case EPhase::kHandshake:
      break;
    default:
      return;
  }
  PutLine(stderr, text);
  Finish(kExitFailure);
}

// The handshake's outcome, judged and worded by the connection layer, as in
// the application.
void CCliApp::Ctrl_OnDone(Protocol::ICtrl::EResult result) {
  if (m_phase != EPhase::kHandshake) {
    return;
  }
  const Connection::SVerdict verdict = Connection::Judge(result, *m_ctrl);
  if (!verdict.fit) {
    PutLine(stderr, verdict.text);
    PutRepeats(m_ctrl->GetRepeatCount());
    Finish(kExitFailure);
    return;
  }
  if (m_options.command == ECommand::kTest) {
    PutLine(stdout, verdict.text);
    PutRepeats(m_ctrl->GetRepeatCount());
    Finish(kExitOK);
    return;
  }
  PutRepeats(m_ctrl->GetRepeatCount());
  m_phase = EPhase::kTransfer;
  // Not from inside the control client's reply.
  CallAfter([this] { StartTransfer(); });
}

void CCliApp::StartTransfer() {
  // A signal may have ended the command since the handshake did.
  if (m_phase != EPhase::kTransfer) {
    return;
  }
  m_manager = Connection::CreateManager(m_port, *m_progress, m_settings);
  const unsigned bank = static_cast<unsigned>(m_options.bank - 1);
  switch (m_options.command) {
    case ECommand::kGetBank:
      // Only --force lets anything at the target go, also what appears there
      // during the transfer.
      m_manager->BankUpload(bank, m_file, m_options.force);
      break;
    case ECommand::kGetProgram:
      m_manager->ProgramUpload(bank, m_options.location, m_file, m_options.force);
      break;
    case ECommand::kSendProgram:
      m_manager->ProgramDownload(m_file, bank, m_options.location,
                                 m_options.noBackup ? wxString() : BackupsFolder());
      break;
    case ECommand::kBackup:
      m_manager->DrumBackup(m_file, m_options.force);
      break;
    case ECommand::kRestore:
      m_manager->DrumRestore(m_file,
                             m_options.noBackup ? wxString() : Connection::GetBackupsFolder());
      break;
    default:
      // --backup-dir alone asks for the copy too.
      m_manager->BankDownload(
          m_file, bank, m_options.backup || m_options.backupDir ? BackupsFolder() : wxString());
      break;
  }
  if (!m_progress->IsBusy()) {
    // Refused before the run began; the reason is on the status line.
    PutLine(stderr, m_progress->GetStatus());
    Finish(kExitFailure);
  }
}

void CCliApp::OnRunEnded() {
  if (m_phase != EPhase::kTransfer) {
    return;
  }
  if (m_progress->HasFailed()) {
    PutLine(stderr, m_progress->GetFailure());
    Finish(kExitFailure);
  } else if (m_progress->WasCancelled()) {
    // Only a signal cancels a run here.
    PutLine(stderr, m_progress->GetStatus());
    Finish(m_signal != 0 ? kExitSignal + m_signal : kExitFailure);
  } else {
    PutLine(stdout, m_progress->GetStatus());
    Finish(kExitOK);
  }
  PutRepeats(m_progress->GetRepeatCount());
}

void CCliApp::OnInterrupt(int signal) {
  if (m_signal == 0) {
    m_signal = signal;
  }
  switch (m_phase) {
    case EPhase::kTransfer:
      if (m_manager) {
        // Like the Cancel button: the run ends now, also while a request
        // waits for the drum. A run that has just ended keeps its outcome,
        // which is on its way.
        if (m_manager->IsRunning()) {
          m_progress->MarkCancelled();
          m_manager->Stop(wxString());
        }
        return;
      }
      break;
    case EPhase::kHandshake:
      break;
    default:
      return;
  }
  PutLine(stderr, Title() + " cancelled");
  Finish(kExitSignal + m_signal);
}

wxString CCliApp::BackupsFolder() const {
  if (!m_options.backupDir) {
    return Connection::GetBackupsFolder();
  }
  wxFileName folder = wxFileName::DirName(wxString::FromUTF8(*m_options.backupDir));
  folder.MakeAbsolute();
  return folder.GetPath();
}

wxString CCliApp::Title() const {
  switch (m_options.command) {
    case ECommand::kGetBank:
      return "Get Bank";
    case ECommand::kSendBank:
      return "Send Bank";
    case ECommand::kGetProgram:
      return "Get Program";
    case ECommand::kSendProgram:
      return "Send Program";
    case ECommand::kBackup:
      return "Back Up Drum";
    case ECommand::kRestore:
      return "Restore Drum";
    default:
      return "Test";
  }
}

void CCliApp::Finish(int exit) {
  if (m_phase == EPhase::kDone) {
    return;
  }
  m_phase = EPhase::kDone;
  m_exit = exit;
  CallAfter([this] {
    Release();
    ExitMainLoop();
  });
}

// The clients before the stream, the stream before the port: nothing may be
// left that calls into what has gone.
void CCliApp::Release() {
  m_manager.reset();
  m_ctrl.reset();
  Connection::ClosePortPair(m_port, m_stream);
  m_portWatch.reset();
}

}  // namespace Cli
