#include "ui/FrmMain.h"

#include <cmath>
#include <initializer_list>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "connection/BackupsFolder.h"
#include "connection/Texts.h"
#include "engine/Engine.h"
#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/gui/XPMImage.h"
#include "ui/DropTarget.h"
#include "ui/IAppContext.h"
#include "ui/MIDIHandler.h"
#include "ui/MenuHandler.h"
#include "ui/ToolBarHandler.h"

#include "Resources/backdrop.xpm"
#include "Version.h"

namespace {

const char kWebAddress[] = "www.halvik.example";

// The right edge of the backdrop's left panel, less a margin.
const int kLeftPanelRight = 131;

// The connection text at 11 points, just wide enough for its longer label.
// Where the toolkit's default font is smaller than that (GTK's is), the
// resource's natural width less 12 pixels would cut the label, so the width
// comes from the label itself, and the size comes down a point at a time
// until the label ends inside the dark panel.
void FitConnectionText(wxStaticText* text) {
  wxFont font = text->GetFont();
  font.SetPointSize(11);
  int width = 0;
  int height = 0;
  for (;;) {
    text->GetTextExtent("Disconnected", &width, &height, nullptr, nullptr, &font);
    if (text->GetPosition().x + width <= kLeftPanelRight || font.GetPointSize() <= 6) {
      break;
    }
    font.SetPointSize(font.GetPointSize() - 1);
  }
  text->SetFont(font);
  text->SetSize(width, height);
}

// __DATE__ is "Mmm dd yyyy".
wxString BuildYear() {
  return wxString(__DATE__).Right(4);
}

}  // namespace

wxIMPLEMENT_CLASS(CFrmMain, wxFrame);

wxBEGIN_EVENT_TABLE(CFrmMain, wxFrame)
  EVT_MENU(XRCID("ID_MENUITEM_BANK_UPLOAD"), CFrmMain::OnBankUpload)
  EVT_MENU(XRCID("ID_MENUITEM_BANK_DOWNLOAD"), CFrmMain::OnBankDownload)
  EVT_MENU(XRCID("ID_MENUITEM_DRUM_BACKUP"), CFrmMain::OnDrumBackup)
  EVT_MENU(XRCID("ID_MENUITEM_DRUM_RESTORE"), CFrmMain::OnDrumRestore)
  EVT_MENU(XRCID("ID_MENUITEM_OPEN_BACKUPS"), CFrmMain::OnOpenBackups)
  EVT_MENU(XRCID("ID_MENUITEM_MIDI_PORTS"), CFrmMain::OnSelectMIDIPorts)
  EVT_MENU(XRCID("ID_MENUITEM_MIDI_TEST"), CFrmMain::OnTestMIDIConnection)
  EVT_MENU(wxID_ABOUT, CFrmMain::OnAbout)
  EVT_MENU(wxID_EXIT, CFrmMain::OnMenuExit)
  EVT_PAINT(CFrmMain::OnPaint)
  EVT_BUTTON(XRCID("ID_TOOL_MIDI_PORTS"), CFrmMain::OnSelectMIDIPorts)
  EVT_BUTTON(XRCID("ID_TOOL_MIDI_TEST"), CFrmMain::OnTestMIDIConnection)
  EVT_BUTTON(XRCID("ID_TOOL_BANK_UPLOAD"), CFrmMain::OnBankUpload)
  EVT_BUTTON(XRCID("ID_TOOL_BANK_DOWNLOAD"), CFrmMain::OnBankDownload)
  EVT_BUTTON(XRCID("ID_BUTTON_CANCEL"), CFrmMain::OnButtonCancel)
  EVT_CLOSE(CFrmMain::OnClose)
wxEND_EVENT_TABLE()

CFrmMain::CFrmMain(IAppContext& app, wxWindow* parent, wxWindowID id, const wxString& title,
                   const wxPoint& pos, const wxSize& size, long style)
    : m_app(app), m_bankDialogs(app) {
  Create(parent, id, title, pos, size, style);
  SetMinSize(m_app.IAppContext_GetMinSize());
}

CFrmMain::~CFrmMain() {
  if (m_engine) {
    m_app.IAppContext_SaveWorkingDir(m_engine->GetWorkingDir());
  }
  Dispose();
}

bool CFrmMain::Create(wxWindow* parent, wxWindowID, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long) {
  if (!wxXmlResource::Get()->LoadFrame(this, parent, "ID_CFRMMAIN")) {
    wxLogError("Missing wxXmlResource::Get()->Load() in OnInit()?");
    return false;
  }
  SetTitle(title);
  if (pos != wxDefaultPosition) {
    Move(pos);
  }
  if (size != wxDefaultSize) {
    SetSize(size);
  }

  m_gauge = XRCCTRL(*this, "ID_GAUGE", wxGauge);
  m_buttonCancel = XRCCTRL(*this, "ID_BUTTON_CANCEL", wxButton);
  m_buttonCancel->Disable();
  m_textStatus = XRCCTRL(*this, "ID_TEXT_STATUS", wxStaticText);
  m_textConnected = XRCCTRL(*this, "ID_TEXT_CONNECTED", wxStaticText);
  m_bitmapConnected = XRCCTRL(*this, "ID_BITMAP_CONNECTED", wxStaticBitmap);
  m_bitmapNotConnected = XRCCTRL(*this, "ID_BITMAP_NOT_CONNECTED", wxStaticBitmap);

  m_toolBarHandler = std::make_unique<CToolBarHandler>();
  m_backdrop = std::make_unique<wxBitmap>(Ivra::XPMToImage(backdrop_xpm));
  m_menuHandler = std::make_unique<CMenuHandler>(GetMenuBar(), m_toolBarHandler.get(), m_config);

  // A drop anywhere on the window reaches a drop target, whichever control
  // is under the pointer.
  for (wxWindow* window :
       std::initializer_list<wxWindow*>{this, m_gauge, m_buttonCancel, m_textStatus,
                                        m_textConnected, m_bitmapConnected, m_bitmapNotConnected}) {
    AssignDropTarget(window);
  }
  for (const char* name : {"ID_TOOL_BANK_DOWNLOAD", "ID_TOOL_BANK_UPLOAD", "ID_TOOL_MIDI_PORTS",
                           "ID_TOOL_MIDI_TEST"}) {
    AssignDropTarget(FindWindowByName(name, this));
  }

  // The backdrop fills the client area exactly. The resource's 510 x 310
  // leaves 20 pixels for a caption; here the frame's size also holds the menu
  // bar, whose height follows the theme, so the client size is what is set.
  SetClientSize(m_backdrop->GetWidth(), m_backdrop->GetHeight());
  if (pos == wxDefaultPosition) {
    Centre();
  }
  Layout();

  FitConnectionText(m_textConnected);
  const wxPoint statusPos = m_textStatus->GetPosition();
  m_textStatus->Move(statusPos.x, statusPos.y - 2);
  Layout();
  return true;
}

void CFrmMain::IEngine_OnDropBank(const wxString& file) {
  if (!m_connected || m_busy || !m_engine) {
    return;
  }
  m_engine->BankDownload(file);
}

void CFrmMain::SetStatusLabel(const wxString& text) {
  m_textStatus->SetLabel(text);
}

void CFrmMain::ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) {
  const long icon = mode == kDlgError ? wxICON_ERROR : wxICON_INFORMATION;
  wxMessageBox(message, caption, wxOK | icon, this);
}

bool CFrmMain::SetProgress(float percent) {
  const int range = m_gauge->GetRange();
  const double scaled = std::trunc(static_cast<double>(percent) * (range / 100.0));
  // Written so that NaN lands on 0 too; the gauge refuses values past its range.
  int value = 0;
  if (scaled > 0.0) {
    value = scaled < range ? static_cast<int>(scaled) : range;
  }
  m_gauge->SetValue(value);
  if (m_cancelRequested) {
    m_cancelRequested = false;
    return true;
  }
  return false;
}

void CFrmMain::OnConnect(bool connected) {
  m_connected = connected;
  m_bitmapConnected->Show(connected);
  m_bitmapNotConnected->Show(!connected);
  m_textConnected->SetLabel(connected ? "Connected" : "Disconnected");
  if (connected) {
    m_menuHandler->OnConnect();
  } else {
    m_menuHandler->OnDisconnect();
  }
}

void CFrmMain::OnBusy() {
  m_busy = true;
  m_buttonCancel->Enable();
  m_menuHandler->OnBusy();
}

void CFrmMain::OnReady() {
  m_busy = false;
  m_buttonCancel->Disable();
  m_menuHandler->OnReady();
  // Called from inside the transfer manager: the window, and the engine
  // with it, goes once this call has returned.
  if (m_quitWhenReady) {
    Destroy();
  }
}

bool CFrmMain::MayQuitNow() {
  if (!m_busy) {
    return true;
  }
  // Asked a second time while the run stops (a drum that no longer answers
  // takes its time-outs): the user means it.
  if (m_quitWhenReady) {
    return true;
  }
  wxMessageDialog question(this, "A bank transfer is running. Stop it and quit?",
                           m_app.IAppContext_GetName(), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  question.SetYesNoLabels("Stop and Quit", "Keep Running");
  if (question.ShowModal() != wxID_YES) {
    return false;
  }
  // The run may have ended while the question was open.
  if (!m_busy) {
    return true;
  }
  // As Cancel: the run stops before its next program, once the drum has
  // answered the one it is sending or fetching.
  m_cancelRequested = true;
  m_quitWhenReady = true;
  SetStatusLabel("Stopping the transfer, then quitting...");
  return false;
}

void CFrmMain::OpenBackupsFolder() {
  const wxString folder = m_engine ? m_engine->GetBackupsFolder() : Connection::GetBackupsFolder();
  int error = 0;
  if (!Ivra::FileSystem::CreatePrivateDir(folder, &error)) {
    ShowDialog("Open Backups Folder",
               "Unable to create folder " + folder + ": " + Ivra::FileSystem::GetErrorString(error),
               kDlgError);
    return;
  }
  // The folder goes to the file manager as one argument of its own, never
  // through a shell.
  wxString opener;
  wxString path;
  if (!wxGetEnv("PATH", &path) || !wxFindFileInPath(&opener, path, "xdg-open")) {
    ShowDialog("Open Backups Folder",
               "Unable to open folder " + folder + ": no xdg-open to hand it to a file manager",
               kDlgError);
    return;
  }
  const wxCharBuffer program = opener.fn_str();
  const wxCharBuffer argument = folder.fn_str();
  const char* const argv[] = {program.data(), argument.data(), nullptr};
  if (wxExecute(argv, wxEXEC_ASYNC) <= 0) {
    ShowDialog("Open Backups Folder", "Unable to open folder " + folder, kDlgError);
  }
}

void CFrmMain::SetConfig(const SStartOptions& config) {
  m_config = config;
}

void CFrmMain::PreRun() {
  m_menuHandler->OnInit();
  SetProgress(0);
}

void CFrmMain::Run() {
  m_midiHandler = std::make_unique<CMIDIHandler>();
  if (!EngineCreate()) {
    SetStatusLabel(Connection::kSelectPorts);
    wxCommandEvent event;
    OnSelectMIDIPorts(event);
  }
}

bool CFrmMain::EngineCreate() {
  OnConnect(false);
  EngineDelete();
  if (IsPortSelected()) {
    // Every engine starts from the folder stored at the last exit.
    m_engine = std::make_unique<CEngine>(this, *m_midiHandler->GetPort(), *this, m_bankDialogs,
                                         m_app.IAppContext_LoadWorkingDir());
  } else {
    SetStatusLabel(Connection::kSelectPorts);
  }
  return m_engine != nullptr;
}

void CFrmMain::EngineDelete() {
  if (m_engine) {
    m_engine->Abort();
    m_engine.reset();
  }
}

bool CFrmMain::IsPortSelected() const {
  return m_midiHandler && m_midiHandler->IsPortSelected();
}

void CFrmMain::AssignDropTarget(wxWindow* window) {
  if (window) {
    window->SetDropTarget(new CDropTarget(*this));
  }
}

void CFrmMain::Dispose() {
  m_engine.reset();
  m_midiHandler.reset();
  m_menuHandler.reset();
  m_toolBarHandler.reset();
  m_backdrop.reset();
}

void CFrmMain::OnBankUpload(wxCommandEvent&) {
  if (m_engine) {
    m_engine->BankUpload();
  }
}

void CFrmMain::OnBankDownload(wxCommandEvent&) {
  if (m_engine) {
    m_engine->BankDownload();
  }
}

void CFrmMain::OnDrumBackup(wxCommandEvent&) {
  if (m_engine) {
    m_engine->DrumBackup();
  }
}

void CFrmMain::OnDrumRestore(wxCommandEvent&) {
  if (m_engine) {
    m_engine->DrumRestore();
  }
}

void CFrmMain::OnOpenBackups(wxCommandEvent&) {
  OpenBackupsFolder();
}

void CFrmMain::OnSelectMIDIPorts(wxCommandEvent&) {
  if (m_midiHandler) {
    m_midiHandler->OnPortSelect();
  }
  EngineCreate();
}

void CFrmMain::OnTestMIDIConnection(wxCommandEvent&) {
  EngineCreate();
}

void CFrmMain::OnAbout(wxCommandEvent&) {
  const wxString name = m_app.IAppContext_GetName();
  wxString message = wxString::Format("%s v%s build %d.", name, Tamvex::kVersion, Tamvex::kBuild);
  message += "\n\n";
  message += wxString::Format("Copyright (c) %s Halvik. All rights reserved.", BuildYear());
  message += "\n";
  message += kWebAddress;
  wxMessageBox(message, wxString::Format("About %s", name), wxOK | wxICON_INFORMATION, this);
}

void CFrmMain::OnMenuExit(wxCommandEvent&) {
  if (MayQuitNow()) {
    Destroy();
  }
}

void CFrmMain::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (m_backdrop) {
    dc.DrawBitmap(*m_backdrop, 0, 0, false);
  }
}

void CFrmMain::OnButtonCancel(wxCommandEvent&) {
  m_cancelRequested = true;
}

void CFrmMain::OnClose(wxCloseEvent& event) {
  // A request that cannot be refused (the session ends) goes at once; the
  // transfer ends with the window.
  if (event.CanVeto() && !MayQuitNow()) {
    event.Veto();
    return;
  }
  Destroy();
}
