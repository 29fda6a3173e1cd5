#include "cli/CliApp.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "Version.h"
#include "cli/Arguments.h"
#include "cli/Compose.h"
#include "cli/ConsoleOutput.h"
#include "cli/Inspect.h"
#include "cli/Label.h"
#include "cli/LibraryCommand.h"
#include "cli/TerminalColumns.h"
#include "connection/BackupsFolder.h"
#include "connection/BankFile.h"
#include "connection/ConfigStore.h"
#include "connection/Connection.h"
#include "connection/Texts.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/PrintableName.h"
#include "ivra/filesystem/TempDir.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/PortWatch.h"
#include "ivra/midi/Stream.h"
#include "ivra/midi/StreamSpec.h"
#include "library/Keeper.h"
#include "protocol/Ctrl.h"
#include "transfer/BankCheck.h"
#include "transfer/DrumFolder.h"
#include "transfer/FolderZip.h"
#include "transfer/Manager.h"
#include "transfer/RunTexts.h"

namespace Cli {

namespace {

// A document as JSON writes it, readable by eye too; a name that is not
// UTF-8 has its bytes replaced rather than ending the program.
std::string Dump(const nlohmann::json& document) {
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string Utf8(const wxString& text) {
  return std::string(text.utf8_str());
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
  int exit = Run(GetArguments());
  Release();
  // Output that did not reach its place fails the command, whatever it did
  // besides: a script must not read half a listing as a whole one.
  std::string reason;
  if (WriteFailed(stdout, &reason)) {
    PutMessage(stderr, "cannot write to standard output" +
                           (reason.empty() ? wxString() : ": " + wxString::FromUTF8(reason)));
    exit = exit == kExitOK ? kExitFailure : exit;
  }
  if (WriteFailed(stderr, nullptr)) {
    exit = exit == kExitOK ? kExitFailure : exit;
  }
  return exit;
}

int CCliApp::Run(const std::vector<std::string>& arguments) {
  std::string error;
  if (!ParseOptions(arguments, &m_options, &error)) {
    PutMessage(stderr, wxString::FromUTF8(error) + "\nTry 'tamvex-cli --help'.");
    return kExitUsage;
  }
  if (m_options.help) {
    PutText(stdout, GetUsage(m_options.helpCommand));
    return kExitOK;
  }
  if (m_options.version) {
    PutLine(stdout, wxString::Format("tamvex-cli %s (build %d)", Tamvex::kVersion, Tamvex::kBuild));
    return kExitOK;
  }
  Connection::SetUpMIDI();
  // The name other programs' patchbays show for us.
  (void)Ivra::MIDI::SetMIDIClientName("tamvex-cli");
  // The built-in drum needs no other MIDI service: none is opened, whatever
  // --midi-api or TAMVEX_MIDI_API say (--emulator names both ports).
  if (m_options.emulator && !Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin)) {
    Error("the MIDI API cannot be changed now");
    return kExitFailure;
  }
  if (!m_options.emulator && m_options.api && !Ivra::MIDI::SelectMIDIApi(*m_options.api)) {
    Error("the MIDI API cannot be changed now");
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
      InstallSignalHandlers();
      return Compose(wxString::FromUTF8(m_options.file), m_options.items, m_options.bank,
                     m_options.force, Completion(), stderr, m_settings.workFolderBase,
                     [this] { return PendingSignal(); });
    case ECommand::kLabel:
      InstallSignalHandlers();
      return Label(wxString::FromUTF8(m_options.file), m_options.location,
                   wxString::FromUTF8(m_options.text), Completion(), stderr,
                   m_settings.workFolderBase, wxString(), [this] { return PendingSignal(); });
    case ECommand::kLibrary:
      InstallSignalHandlers();
      return RunLibrary(m_options, stdout, stderr, ::isatty(STDERR_FILENO) == 1 ? stderr : nullptr,
                        m_settings.workFolderBase, wxString(), [this] { return PendingSignal(); });
    default:
      return RunOnDrum();
  }
}

// Other programs name their ports as they like: a name reaches the
// terminal as inspect shows names, never as commands of its own; the JSON
// document holds the names as they are, for the completion and for scripts.
int CCliApp::ListPorts() {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  for (int i = 0; i < Ivra::MIDI::CMIDIIn::GetNumDevs(); ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    if (Ivra::MIDI::CMIDIIn::GetDevCaps(static_cast<unsigned>(i), &caps)) {
      inputs.emplace_back(caps.GetName().data());
    }
  }
  for (int i = 0; i < Ivra::MIDI::CMIDIOut::GetNumDevs(); ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    if (Ivra::MIDI::CMIDIOut::GetDevCaps(static_cast<unsigned>(i), &caps)) {
      outputs.emplace_back(caps.GetName().data());
    }
  }
  // A service asked for by name that is not there lists nothing of its
  // own: said, so that a script does not take the built-in ports for all.
  using Ivra::MIDI::EMIDIApi;
  const EMIDIApi selected = Ivra::MIDI::GetSelectedMIDIApi();
  wxString missing;
  if ((selected == EMIDIApi::kAlsa || selected == EMIDIApi::kJack) &&
      Ivra::MIDI::GetActiveMIDIApi() != selected) {
    missing =
        wxString("MIDI API ") + Ivra::MIDI::GetMIDIApiName(selected) + ": " +
        (selected == EMIDIApi::kAlsa ? "there is no ALSA sequencer" : "no JACK server answers") +
        "; only the built-in ports are listed";
  }
  // A sequencer that refuses us lists only the built-in drum: not a listing
  // to take for the whole truth.
  const std::string problem = Ivra::MIDI::GetMIDIListingProblem();
  if (!problem.empty()) {
    missing = "the MIDI devices cannot be listed: " + wxString::FromUTF8(problem.c_str());
  }
  if (m_options.json) {
    nlohmann::json document = {
        {"midiApi", Ivra::MIDI::GetMIDIApiName(Ivra::MIDI::GetActiveMIDIApi())},
        {"inputs", inputs},
        {"outputs", outputs}};
    if (!missing.empty()) {
      document["error"] = Utf8(missing);
    }
    PutText(stdout, Dump(document));
  } else {
    for (const auto& [direction, names] : {std::make_pair("in: ", &inputs), {"out: ", &outputs}}) {
      for (const std::string& name : *names) {
        PutLine(stdout, direction + Ivra::FileSystem::PrintableName(wxString::FromUTF8(name)));
      }
    }
  }
  if (!missing.empty()) {
    Error(missing);
    return kExitFailure;
  }
  return kExitOK;
}

int CCliApp::RunInspect() {
  InstallSignalHandlers();
  return Inspect(
      wxString::FromUTF8(m_options.file), stdout, stderr, m_settings.workFolderBase, wxString(),
      [this] { return PendingSignal(); },
      m_options.json ? EInspectFormat::kJson : EInspectFormat::kText);
}

int CCliApp::PendingSignal() {
  // No main loop runs: the signals noted so far are handled here, between
  // two steps.
  CheckSignal();
  return m_signal;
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
      Error(problem);
      return false;
    }
    return true;
  }
  if (m_options.command == ECommand::kGetBank || m_options.command == ECommand::kGetProgram) {
    m_file = Connection::WithBankExtension(m_file);
    if (Connection::ReplacesAFile(m_file) && !m_options.force) {
      Error(Connection::AlreadyExistsText(m_file) + " Give --force to replace it.");
      return false;
    }
    // Before the handshake, in the words Get Bank itself would use: a target
    // that cannot be written costs no time at the drum.
    wxString problem;
    if (!Queue::CFolderZip::CheckTarget(m_file, m_options.force, problem)) {
      Error(problem);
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
      Error("Not a folder: " + m_file);
      return false;
    }
    if (!Ivra::FileSystem::Fix_DoesDirExist(parent)) {
      Error("No such folder: " + parent);
      return false;
    }
    if (::mkdir(m_file.fn_str(), 0777) != 0) {
      Error("Unable to create folder " + m_file + ": " + Ivra::FileSystem::GetErrorString(errno));
      return false;
    }
    m_madeFolder = m_file;
  }
  if (!m_options.force) {
    for (unsigned bank : CDrumFolder::BanksPresent(m_file)) {
      Error(Connection::AlreadyExistsText(CDrumFolder::Path(m_file, bank)) +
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
    Error("No such folder: " + m_file);
    return false;
  }
  const std::vector<unsigned> banks = CDrumFolder::BanksPresent(m_file);
  if (banks.empty()) {
    Error(CRunTexts::NoBankFiles(m_file));
    return false;
  }
  for (unsigned bank : banks) {
    wxString problem;
    if (!CBankCheck::CheckReadable(CDrumFolder::Path(m_file, bank), problem)) {
      Error(CDrumFolder::FileName(bank) + ": " + problem);
      return false;
    }
  }
  return true;
}

int CCliApp::RunOnDrum() {
  const int exit = RunTransfer();
  // A folder that this run made for a backup and that is still empty when
  // the run did not end well goes again: nothing of a stopped run stays.
  if (exit != kExitOK && !m_madeFolder.empty()) {
    (void)::rmdir(m_madeFolder.fn_str());
  }
  if (m_options.json) {
    PutText(stdout, Dump(Document(exit)));
  }
  return exit;
}

nlohmann::json CCliApp::Document(int exit) const {
  nlohmann::json document = {{"command", GetCommandName(m_options.command)},
                             {"ok", exit == kExitOK},
                             {"exit", exit},
                             {"status", Utf8(m_result)},
                             {"errors", m_errors},
                             {"repeats", m_repeats}};
  if (m_options.bank > 0) {
    document["bank"] = m_options.bank;
  }
  if (m_options.command == ECommand::kGetProgram || m_options.command == ECommand::kSendProgram) {
    document["location"] = m_options.location + 1;
  }
  if (m_options.command == ECommand::kBackup || m_options.command == ECommand::kRestore) {
    document["folder"] = Utf8(m_file);
  } else if (m_options.command != ECommand::kTest) {
    document["file"] = Utf8(m_file);
  }
  if (m_options.command == ECommand::kBackup && m_ran) {
    nlohmann::json banks = nlohmann::json::array();
    const auto has = [](const std::vector<unsigned>& banks, unsigned bank) {
      return std::find(banks.begin(), banks.end(), bank) != banks.end();
    };
    for (unsigned bank = 0; bank < 8; ++bank) {
      nlohmann::json entry = {{"bank", bank + 1}};
      if (has(m_saved.saved, bank)) {
        entry["result"] = "saved";
        entry["file"] = Utf8(CDrumFolder::FileName(bank));
      } else if (has(m_saved.removed, bank)) {
        entry["result"] = "empty, its old file removed";
      } else if (has(m_saved.empty, bank)) {
        entry["result"] = "empty, no file";
      } else {
        entry["result"] = "not saved";
      }
      banks.push_back(entry);
    }
    document["banks"] = banks;
  }
  if (m_options.command == ECommand::kRestore && m_ran) {
    nlohmann::json banks = nlohmann::json::array();
    for (const SBankSend& send : m_sends) {
      nlohmann::json entry = {{"bank", send.bank + 1},
                              {"programs", send.programs},
                              {"stored", send.stored},
                              {"result", send.IsWhole()    ? "sent"
                                         : send.stored > 0 ? "partly sent"
                                                           : "not sent"}};
      if (send.unanswered >= 0) {
        entry["perhapsStored"] = send.unanswered + 1;
      }
      if (!send.copy.empty()) {
        entry["safetyCopy"] = Utf8(send.copy);
      }
      banks.push_back(entry);
    }
    document["banks"] = banks;
  }
  return document;
}

std::FILE* CCliApp::Completion() const {
  return m_options.quiet || m_options.json ? nullptr : stdout;
}

void CCliApp::Error(const wxString& text) {
  m_errors.push_back(Utf8(text));
  m_result = text;
  if (m_progress) {
    m_progress->EndLine();
  }
  PutMessage(stderr, text);
}

void CCliApp::Done(const wxString& text) {
  m_result = text;
  PutLine(Completion(), text);
}

// Requests sent again after lost or damaged replies, on a line of their own
// beside the run's outcome.
void CCliApp::PutRepeats(unsigned count) {
  m_repeats += count;
  if (count > 0 && !m_options.quiet) {
    if (m_progress) {
      m_progress->EndLine();
    }
    PutMessage(stderr, CTransmitBase::GetRepeatText(count));
  }
}

int CCliApp::RunTransfer() {
  // From here on the signals are seen on the main event loop, once it runs.
  InstallSignalHandlers();
  m_phase = EPhase::kHandshake;
  int exit = kExitOK;
  if (!PrepareFile(&exit)) {
    return exit;
  }
  // Progress is for a person watching: on stderr when it is a terminal, so
  // that stdout carries results alone and a cron job's mail stays empty.
  const bool shown = !m_options.quiet && ::isatty(STDERR_FILENO) == 1;
  m_progress = std::make_unique<CConsoleProgress>(
      shown ? stderr : nullptr, [] { return TerminalColumns(STDERR_FILENO); },
      [this] { CallAfter([this] { OnRunEnded(); }); });
  // Before the ports open: a port that goes between the two is told of.
  // The built-in ports never go, and watching them would start no other
  // MIDI service.
  if (!m_options.emulator) {
    m_portWatch = std::make_unique<Ivra::MIDI::CPortWatch>(*this);
  }
  OpenPorts();
  if (!m_hold) {
    Error(m_holdRefusal);
    return kExitFailure;
  }
  // A named port that does not open is the failure, said by name and
  // reason, one line each; a run with one direction would only time out.
  if (m_stream && !m_stream->GetOpenFailure().empty()) {
    wxStringTokenizer lines(m_stream->GetOpenFailure(), "\n");
    while (lines.HasMoreTokens()) {
      Error(lines.GetNextToken());
    }
    return kExitFailure;
  }
  if (!m_stream || !m_stream->IsOpen()) {
    Error(Connection::kSelectPorts);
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
  m_hold = Connection::CDrumHold::Take(spec, "tamvex-cli", &m_holdRefusal);
  if (!m_hold) {
    return;
  }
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
  Error(text);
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
    Error(verdict.text);
    PutRepeats(m_ctrl->GetRepeatCount());
    Finish(kExitFailure);
    return;
  }
  if (m_options.command == ECommand::kTest) {
    Done(verdict.text);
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
    Error(m_progress->GetStatus());
    Finish(kExitFailure);
  }
}

void CCliApp::OnRunEnded() {
  if (m_phase != EPhase::kTransfer) {
    return;
  }
  if (m_manager) {
    m_ran = true;
    m_sends = m_manager->GetSends();
    m_saved = m_manager->GetBackupResult();
  }
  KeepInLibrary();
  if (m_progress->HasFailed()) {
    Error(m_progress->GetFailure());
    Finish(kExitFailure);
  } else if (m_progress->WasCancelled()) {
    // Only a signal cancels a run here.
    Error(m_progress->GetStatus());
    Finish(m_signal != 0 ? kExitSignal + m_signal : kExitFailure);
  } else {
    Done(m_progress->GetStatus());
    Finish(kExitOK);
  }
  PutRepeats(m_progress->GetRepeatCount());
}

// What the run saw goes into the programs library: the bank files it wrote
// or sent, with where they sat on the drum, and the safety copies of what a
// send replaced. Only the first failure is told, and it fails nothing.
void CCliApp::KeepInLibrary() {
  if (!m_ran || !m_ctrl) {
    return;
  }
  const bool whole = !m_progress->HasFailed() && !m_progress->WasCancelled();
  const wxString software = Connection::GetDrumSoftwareText(*m_ctrl);
  bool told = false;
  const auto keep = [&](const wxString& file, int bank, int location) {
    if (file.empty() || !wxFileName::FileExists(file)) {
      return;
    }
    Library::CKeeper::SDrum drum;
    drum.software = software;
    drum.location = location;
    drum.bank = bank >= 0 ? static_cast<unsigned>(bank) : 0;
    wxString error;
    if (!Library::CKeeper::KeepBankFile(file, bank >= 0 ? &drum : nullptr, &error,
                                        m_settings.workFolderBase) &&
        !told) {
      told = true;
      if (m_progress) {
        m_progress->EndLine();
      }
      PutMessage(stderr, "Not kept in the programs library: " + error);
    }
  };
  const int bank = m_options.bank - 1;
  switch (m_options.command) {
    case ECommand::kGetBank:
    case ECommand::kGetProgram:
      if (whole) {
        keep(m_file, bank, -1);
      }
      break;
    case ECommand::kBackup:
      for (const unsigned saved : m_saved.saved) {
        keep(CDrumFolder::Path(m_file, saved), static_cast<int>(saved), -1);
      }
      break;
    default:
      for (const SBankSend& send : m_sends) {
        keep(send.copy, static_cast<int>(send.bank), -1);
        if (!send.IsWhole()) {
          continue;
        }
        if (m_options.command == ECommand::kRestore) {
          keep(CDrumFolder::Path(m_file, send.bank), static_cast<int>(send.bank), -1);
        } else {
          keep(m_file, static_cast<int>(send.bank),
               m_options.command == ECommand::kSendProgram ? static_cast<int>(m_options.location)
                                                           : -1);
        }
      }
      break;
  }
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
  Error(Title() + " cancelled");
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
  m_hold.reset();
  m_portWatch.reset();
}

}  // namespace Cli
