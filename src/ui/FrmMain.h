#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "transfer/IProgress.h"
#include "ui/BankDialogs.h"
#include "ui/IEngine.h"
#include "ui/ILibraryHost.h"
#include "ui/StartOptions.h"

class wxAboutDialogInfo;
class wxBitmap;
class wxButton;
class wxStaticBitmap;
class wxStaticText;
class CDlgMessages;
class CEngine;
class CFrmLibrary;
class CMenuHandler;
class CMessageLog;
class CMIDIHandler;
class CProgressBar;
class CToolBarHandler;
class IAppContext;

namespace Ivra {
namespace MIDI {
class CEventPorts;
class CPortWatch;
}  // namespace MIDI
}  // namespace Ivra

// The only top-level window: a fixed backdrop with the command buttons, the
// status line, the progress bar with its Cancel button and the connection
// lamp. It owns the command state, the MIDI side and the engine, takes a bank
// file dropped anywhere on it, and is where the rest of the system reports to
// the user. Everything it shows on the status line or in an error box also
// goes to the message log (View > Messages).
class CFrmMain : public wxFrame, public IProgress, public IEngine, public ILibraryHost {
public:
  // The application (app) outlives the window.
  CFrmMain(IAppContext& app, wxWindow* parent, wxWindowID id, const wxString& title,
           const wxPoint& pos, const wxSize& size, long style);
  ~CFrmMain() override;

  // Loads the frame "ID_CFRMMAIN" from the resource into this object. Its
  // style and size come from there; id and style are not used.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
              const wxSize& size, long style);

  // A single file was dropped: the Send Bank flow with it, while connected
  // and idle; otherwise nothing. The flow opens after the drop has ended
  // (the drag's source waits for this call to return).
  void IEngine_OnDropBank(const wxString& file) override;
  // The bank files the program was started with, or that a second copy
  // handed over: the first opens the Send Bank flow as a drop does, at once
  // while connected and idle, otherwise as soon as the window is; the others
  // are named in the message log as not used. A first file that cannot be
  // read gets the box a dropped one gets.
  void OpenBankFiles(const wxArrayString& files);

  // On two lines, shortened in the middle when even they are too short (the
  // whole text is then the status line's tool tip), and into the log.
  void SetStatusLabel(const wxString& text) override;
  // Also into the log; Cancel is off while the box is shown.
  void ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) override;
  // The bar shows percent (0 to 100); true once per Cancel click.
  bool SetProgress(float percent) override;
  void OnConnect(bool connected) override;
  void OnBusy() override;
  // The bar goes back to empty.
  void OnReady() override;
  // Into the log, in the words of CTransmitBase::GetRepeatText; nothing when
  // no request was repeated.
  void OnRepeats(unsigned count) override;
  // On the status line like a status text, but not into the log.
  void SetProgressText(const wxString& text) override;
  void AddMessage(const wxString& text) override;

  // The Stop and Quit question while a transfer runs (closing the window,
  // Exit): true when the window may go now. Stop and Quit asks the run to
  // stop as Cancel does; the window goes once it has ended.
  bool MayQuitNow();
  // Stop and Quit without a question (a signal to end the program): every
  // box and dialog open ends as its Cancel would, a transfer that runs ends
  // as Cancel ends it, and the window goes; with it the Library window, and
  // what they have not saved. Again while the run stops: the window goes at
  // once.
  void StopAndQuit();
  // File -> Open Backups Folder: the folder of the safety copies, made if
  // missing, in the desktop's file manager.
  void OpenBackupsFolder();

  void SetConfig(const SStartOptions& config);
  // The initial command state: Get and Send off, the bar at 0.
  void PreRun();
  // Opens the MIDI side and starts the first connection, or asks for ports.
  // From then on the window follows the MIDI service's ports: a chosen port
  // that goes away disconnects (and ends a run with that reason), and the
  // chosen pair listed again is opened anew and handshaken with.
  void Run();
  // A fresh engine for the current port pair; false when there is none. It
  // starts from the folder and the bank chosen last, in this session or an
  // earlier one.
  bool EngineCreate();
  void EngineDelete();
  void AssignDropTarget(wxWindow* window);
  void Dispose();

  // The Library window (View > Library), made on first use and raised when
  // asked again; one per run, a child of this window.
  CFrmLibrary& ShowLibrary();
  // Connected and idle.
  bool ILibraryHost_CanFetch() const override;
  bool ILibraryHost_FetchBank(unsigned bank, const wxString& file,
                              std::function<void()> done) override;
  bool ILibraryHost_FetchProgram(unsigned bank, unsigned location, const wxString& file,
                                 std::function<void()> done) override;
  bool ILibraryHost_SendProgram(const wxString& file, unsigned from, unsigned bank,
                                unsigned location, bool safetyCopy,
                                std::function<void()> done) override;
  wxString ILibraryHost_GetLastFetched() const override { return m_lastFetched; }

  // The whole text the status line stands for (the label itself may show it
  // wrapped or shortened).
  [[nodiscard]] const wxString& GetStatusLabel() const { return m_statusText; }
  [[nodiscard]] CMessageLog& GetMessageLog() const { return *m_messageLog; }
  // The log window, made on first use; it lives as long as this window.
  CDlgMessages& ShowMessages();
  // The connection panel's tool tip: the drum's software while connected,
  // why the pair is away while a chosen port is gone, then the port pair.
  [[nodiscard]] wxString GetConnectionToolTip() const;
  // What the About box shows: the name, the product's version, the rights
  // line, the web address, the MIDI service in use and, while the drum is
  // connected, its software version.
  [[nodiscard]] wxAboutDialogInfo GetAboutInfo() const;

private:
  // Whether the MIDI side has a usable port pair open.
  bool IsPortSelected() const;
  // The status line shows text, fitted to its two lines.
  void ShowStatus(const wxString& text);
  // Keeps the engine's folder and bank for the next engine, and in the store
  // (at once) when they changed.
  void RememberChoices();
  // A run of the Library window: start() starts it on the engine; done is
  // called when it has ended.
  bool StartLibraryRun(std::function<void()> done, const std::function<bool()>& start);

  void UpdateConnectionToolTip();

  // The MIDI service's ports changed. Inside a modal box or dialog (and so,
  // perhaps, inside a run that reports its end) the event is held, and
  // handled once the last one has closed and the calls under it returned.
  void OnMIDIPorts(Ivra::MIDI::CEventPorts& event);
  void HandlePorts(const Ivra::MIDI::CEventPorts& event);
  // A chosen port went: lamp red, the run in progress ended with text.
  void OnChosenPortGone(const wxString& text);
  // A chosen port came (back): the pair, once both are listed, is opened
  // anew and handshaken with, while not connected and idle.
  void OnChosenPortCame();
  // The Send Bank flow with file preset, on the main loop after the drop or
  // the start that asked for it; nothing while not connected and idle, or
  // while a box or dialog is open; then a file that was to wait (one given
  // at start or handed over, not a drop) is kept for later.
  void SendBankFile(const wxString& file, bool wait);
  // The file kept for later, once connected and idle.
  void OpenPendingBankFile();
  // The box for a file that cannot be sent as it is (missing, unreadable,
  // not a file); true when it can be read.
  bool CheckBankFile(const wxString& file);
  // xdg-open, which Open Backups Folder started, ended with status.
  void OnOpenerEnded(const wxString& folder, int status);
  // Around every modal box and dialog the window runs.
  void EnterModal();
  void LeaveModal();
  template <typename F>
  void Modal(F&& call) {
    EnterModal();
    call();
    LeaveModal();
  }

  void OnBankUpload(wxCommandEvent& event);
  void OnBankDownload(wxCommandEvent& event);
  void OnDrumBackup(wxCommandEvent& event);
  void OnDrumRestore(wxCommandEvent& event);
  void OnOpenBackups(wxCommandEvent& event);
  void OnSelectMIDIPorts(wxCommandEvent& event);
  void OnTestMIDIConnection(wxCommandEvent& event);
  void OnViewMessages(wxCommandEvent& event);
  void OnViewLibrary(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnMenuExit(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  IAppContext& m_app;
  std::unique_ptr<CMenuHandler> m_menuHandler;
  std::unique_ptr<CToolBarHandler> m_toolBarHandler;
  std::unique_ptr<CMIDIHandler> m_midiHandler;
  // What the engine runs its dialogs through; outlives it.
  CBankDialogs m_bankDialogs;
  std::unique_ptr<CEngine> m_engine;
  // Tells of the MIDI service's ports while the MIDI side is open.
  std::unique_ptr<Ivra::MIDI::CPortWatch> m_portWatch;
  // The modal boxes and dialogs open now, and the port events that came
  // meanwhile.
  int m_modal = 0;
  std::vector<std::unique_ptr<Ivra::MIDI::CEventPorts>> m_heldPorts;
  // Why the pair is away ("MIDI input "x" is gone."); empty while no chosen
  // port has gone since the last connection attempt.
  wxString m_portGone;
  CProgressBar* m_gauge = nullptr;
  wxButton* m_buttonCancel = nullptr;
  wxStaticText* m_textStatus = nullptr;
  wxStaticText* m_textConnected = nullptr;
  wxStaticBitmap* m_bitmapConnected = nullptr;
  wxStaticBitmap* m_bitmapNotConnected = nullptr;
  std::unique_ptr<wxBitmap> m_backdrop;
  bool m_cancelRequested = false;
  bool m_connected = false;
  bool m_busy = false;
  // The user chose Stop and Quit: the window goes when the run has ended.
  bool m_quitWhenReady = false;
  // The quit question is open; the run ended while it was.
  bool m_quitQuestionOpen = false;
  bool m_runEndedDuringQuestion = false;
  // StopAndQuit waits for the boxes and dialogs it ended to return.
  bool m_quitAfterModals = false;
  // A bank file given at start (or handed over) before the window was
  // connected and idle: its Send Bank flow opens once it is.
  wxString m_pendingBankFile;
  SStartOptions m_config;
  // The status line's two lines; the label is placed in them after its text.
  wxRect m_statusArea;
  wxString m_statusText;
  std::unique_ptr<CMessageLog> m_messageLog;
  // A child window, made on first use; gone when it is.
  wxWeakRef<CDlgMessages> m_messages;
  wxWeakRef<CFrmLibrary> m_library;
  // The Library window's Get Bank that runs: called when it has ended.
  std::function<void()> m_fetchDone;
  // The file of the main window's own Get Bank that runs, and when it was
  // last written before (invalid: it was not there), to know whether the
  // run wrote it.
  wxString m_getBankFile;
  wxDateTime m_getBankFileTime;
  wxString m_lastFetched;
  // The bank dialogs' folder and bank as last chosen, handed from engine to
  // engine.
  wxString m_workingDir;
  int m_bank = 0;

  wxDECLARE_CLASS(CFrmMain);
  wxDECLARE_EVENT_TABLE();
};
