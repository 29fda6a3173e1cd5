#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <wx/app.h>

#include "cli/CliOptions.h"
#include "cli/ConsoleProgress.h"
#include "connection/Connection.h"
#include "connection/DrumHold.h"
#include "ivra/midi/StreamSpec.h"
#include "ivra/port/PortMIDI.h"
#include "protocol/ICtrl.h"
#include "transfer/BankSend.h"
#include "transfer/DrumSave.h"

namespace Ivra {
namespace MIDI {
class CEventPorts;
class CPortWatch;
class CStream;
}  // namespace MIDI
}  // namespace Ivra

namespace Protocol {
class CCtrl;
}

class CManager;

namespace Cli {

// tamvex-cli: the core of the application on the console event loop. A
// transfer command opens the port pair, handshakes as the application does
// and transfers only when the drum is ready; everything runs on the main
// event loop, driven by the drum's answers and the reply timers.
class CCliApp : public wxAppConsole, public Protocol::ICtrl {
public:
  CCliApp();
  ~CCliApp() override;

  // The toolkit's own command-line handling is not used.
  bool OnInit() override { return true; }
  int OnRun() override;

  // SIGINT (Ctrl-C), SIGTERM, SIGHUP or SIGQUIT, delivered on the main event
  // loop (or, for inspect, which runs none, between its steps).
  void OnInterrupt(int signal);

private:
  enum class EPhase {
    kIdle,
    kHandshake,
    kTransfer,
    kDone,
  };

  int Run(const std::vector<std::string>& arguments);
  int ListPorts();
  int RunInspect();
  // For the commands that run no main loop (inspect, compose, label): the
  // first signal that came so far, 0 while none did.
  int PendingSignal();
  // The four signals that end a run go to OnInterrupt; one that was ignored
  // when the program started (nohup, a background job) stays ignored.
  void InstallSignalHandlers();
  int RunOnDrum();
  // RunOnDrum's steps: the ports, the handshake and the transfer.
  int RunTransfer();
  // Checks FILE (or DIR) and names it as the transfer will: false with the
  // exit code.
  bool PrepareFile(int* exit);
  bool PrepareBackupFolder();
  bool PrepareRestoreFolder();
  // Takes the hold on the drum, then opens the pair: a drum that another
  // program holds is not opened, and m_holdRefusal says who has it.
  void OpenPorts();
  // A chosen port that goes away ends the handshake or the run at once,
  // with its name (exit 1).
  void OnPorts(Ivra::MIDI::CEventPorts& event);
  // The handshake's end, from the control client.
  void Ctrl_OnDone(Protocol::ICtrl::EResult result) override;
  void StartTransfer();
  void OnRunEnded();
  void KeepInLibrary();
  // Ends the command with the exit code, once the calls in progress have
  // returned.
  void Finish(int exit);
  void Release();
  wxString Title() const;
  // A failure (or a cancel) on stderr, and in the JSON document.
  void Error(const wxString& text);
  // The line a command ends well with, on stdout unless --quiet or --json.
  void Done(const wxString& text);
  void PutRepeats(unsigned count);
  // Where the completion line goes: stdout, or nowhere.
  [[nodiscard]] std::FILE* Completion() const;
  // What a drum's command did, for --json.
  [[nodiscard]] nlohmann::json Document(int exit) const;
  // Where a send's safety copy goes: --backup-dir, else the backups folder.
  wxString BackupsFolder() const;

  SOptions m_options;
  wxString m_file;
  // The backup's folder when this run made it; empty otherwise.
  wxString m_madeFolder;
  EPhase m_phase = EPhase::kIdle;
  int m_exit = kExitOK;
  // The first signal that asked the command to stop; 0 while none did.
  int m_signal = 0;
  std::unique_ptr<CConsoleProgress> m_progress;
  // The clients' reply time; the work folders go to CTempDir's default base,
  // private to each transfer.
  Connection::SSettings m_settings;
  Ivra::Port::CPortMIDI m_port;
  // The pair as chosen, and the watch that tells when one of it goes.
  Ivra::MIDI::CStreamSpec m_spec;
  std::unique_ptr<Ivra::MIDI::CPortWatch> m_portWatch;
  // Held while the pair is open: no other Tamvex program writes the drum
  // meanwhile.
  std::unique_ptr<Connection::CDrumHold> m_hold;
  wxString m_holdRefusal;
  std::unique_ptr<Ivra::MIDI::CStream> m_stream;
  std::unique_ptr<Protocol::CCtrl> m_ctrl;
  std::unique_ptr<CManager> m_manager;
  // What the JSON document tells: the last text of the run, every failure
  // line, the requests sent again, and what the run did bank by bank.
  wxString m_result;
  std::vector<std::string> m_errors;
  unsigned m_repeats = 0;
  bool m_ran = false;
  std::vector<SBankSend> m_sends;
  Queue::CDrumSave::SResult m_saved;
};

}  // namespace Cli
