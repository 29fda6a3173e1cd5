#pragma once

#include <memory>

#include <wx/frame.h>

#include "transfer/IProgress.h"
#include "ui/BankDialogs.h"
#include "ui/IEngine.h"
#include "ui/StartOptions.h"

class wxBitmap;
class wxButton;
class wxGauge;
class wxStaticBitmap;
class wxStaticText;
class CEngine;
class CMenuHandler;
class CMIDIHandler;
class CToolBarHandler;
class IAppContext;

// The only top-level window: a fixed backdrop with the command buttons, the
// status line, the progress bar with its Cancel button and the connection
// lamp. It owns the command state, the MIDI side and the engine, takes a bank
// file dropped anywhere on it, and is where the rest of the system reports to
// the user.
class CFrmMain : public wxFrame, public IProgress, public IEngine {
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
  // and idle; otherwise nothing.
  void IEngine_OnDropBank(const wxString& file) override;

  void SetStatusLabel(const wxString& text) override;
  void ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) override;
  // The gauge shows percent (0 to 100); true once per Cancel click.
  bool SetProgress(float percent) override;
  void OnConnect(bool connected) override;
  void OnBusy() override;
  void OnReady() override;

  // The Stop and Quit question while a transfer runs (closing the window,
  // Exit): true when the window may go now. Stop and Quit asks the run to
  // stop as Cancel does; the window goes once it has ended.
  bool MayQuitNow();
  // File -> Open Backups Folder: the folder of the safety copies, made if
  // missing, in the desktop's file manager.
  void OpenBackupsFolder();

  void SetConfig(const SStartOptions& config);
  // The initial command state: Get and Send off, the gauge at 0.
  void PreRun();
  // Opens the MIDI side and starts the first connection, or asks for ports.
  void Run();
  // A fresh engine for the current port pair; false when there is none.
  bool EngineCreate();
  void EngineDelete();
  void AssignDropTarget(wxWindow* window);
  void Dispose();

private:
  // Whether the MIDI side has a usable port pair open.
  bool IsPortSelected() const;

  void OnBankUpload(wxCommandEvent& event);
  void OnBankDownload(wxCommandEvent& event);
  void OnDrumBackup(wxCommandEvent& event);
  void OnDrumRestore(wxCommandEvent& event);
  void OnOpenBackups(wxCommandEvent& event);
  void OnSelectMIDIPorts(wxCommandEvent& event);
  void OnTestMIDIConnection(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnMenuExit(wxCommandEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  IAppContext& m_app;
  std::unique_ptr<CMenuHandler> m_menuHandler;
  std::unique_ptr<CToolBarHandler> m_toolBarHandler;
  std::unique_ptr<CMIDIHandler> m_midiHandler;
  // What the engine runs its dialogs through; outlives it.
  CBankDialogs m_bankDialogs;
  std::unique_ptr<CEngine> m_engine;
  wxGauge* m_gauge = nullptr;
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
  SStartOptions m_config;

  wxDECLARE_CLASS(CFrmMain);
  wxDECLARE_EVENT_TABLE();
};
