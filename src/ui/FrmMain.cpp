#include "ui/FrmMain.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <wx/aboutdlg.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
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
#include "ivra/gui/Application.h"
#include "ivra/gui/XPMImage.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/PortWatch.h"
#include "protocol/TransmitBase.h"
#include "ui/DlgMessages.h"
#include "ui/DropTarget.h"
#include "ui/FrmLibrary.h"
#include "ui/IAppContext.h"
#include "ui/MIDIHandler.h"
#include "ui/MenuHandler.h"
#include "ui/MessageLog.h"
#include "ui/ProcessEnd.h"
#include "ui/ProgressBar.h"
#include "ui/TextFit.h"
#include "ui/ToolBarHandler.h"

#include "Resources/backdrop.xpm"
#include "Version.h"

namespace {

const char kWebSite[] = "https://www.halvik.example";
const char kWebAddress[] = "www.halvik.example";

// The right edge of the backdrop's left panel, less a margin.
const int kLeftPanelRight = 131;
// The status line's lines.
const int kStatusLines = 2;

// The connection text in the font of the buttons above and below it, just
// wide enough for its longer label. Only where a large desktop font would
// carry the label past the dark panel does the size come down, a point at a
// time, until it ends inside.
void FitConnectionText(wxStaticText* text) {
  wxFont font = text->GetFont();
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
  // The size GTK asks for the longer label, which is a pixel more than the
  // text's extent: a label given only the extent is cut at its end.
  const wxString label = text->GetLabel();
  text->SetLabel("Disconnected");
  const wxSize best = text->GetBestSize();
  text->SetLabel(label);
  text->SetSize(std::max(width, best.x), std::max(height, best.y));
}

// The MIDI service as the user knows it.
wxString MIDIServiceName() {
  switch (Ivra::MIDI::GetActiveMIDIApi()) {
    case Ivra::MIDI::EMIDIApi::kAlsa:
      return "ALSA";
    case Ivra::MIDI::EMIDIApi::kJack:
      return "JACK";
    case Ivra::MIDI::EMIDIApi::kBuiltin:
    case Ivra::MIDI::EMIDIApi::kAuto:
      break;
  }
  return "built-in emulator only";
}

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  for (const char* name : {"ID_BITMAP_ICON_48", "ID_BITMAP_ICON_128"}) {
    const wxBitmap bitmap = wxXmlResource::Get()->LoadBitmap(name);
    if (bitmap.IsOk()) {
      wxIcon icon;
      icon.CopyFromBitmap(bitmap);
      icons.AddIcon(icon);
    }
  }
  return icons;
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
  EVT_MENU(XRCID("ID_MENUITEM_VIEW_MESSAGES"), CFrmMain::OnViewMessages)
  EVT_MENU(XRCID("ID_MENUITEM_VIEW_LIBRARY"), CFrmMain::OnViewLibrary)
  EVT_MENU(wxID_ABOUT, CFrmMain::OnAbout)
  EVT_MENU(wxID_EXIT, CFrmMain::OnMenuExit)
  EVT_PAINT(CFrmMain::OnPaint)
  EVT_BUTTON(XRCID("ID_TOOL_MIDI_PORTS"), CFrmMain::OnSelectMIDIPorts)
  EVT_BUTTON(XRCID("ID_TOOL_MIDI_TEST"), CFrmMain::OnTestMIDIConnection)
  EVT_BUTTON(XRCID("ID_TOOL_BANK_UPLOAD"), CFrmMain::OnBankUpload)
  EVT_BUTTON(XRCID("ID_TOOL_BANK_DOWNLOAD"), CFrmMain::OnBankDownload)
  EVT_BUTTON(XRCID("ID_BUTTON_CANCEL"), CFrmMain::OnButtonCancel)
  EVT_CLOSE(CFrmMain::OnClose)
  EVT_CHAR_HOOK(CFrmMain::OnCharHook)
  EVT_MIDI_PORTS(CFrmMain::OnMIDIPorts)
wxEND_EVENT_TABLE()

CFrmMain::CFrmMain(IAppContext& app, wxWindow* parent, wxWindowID id, const wxString& title,
                   const wxPoint& pos, const wxSize& size, long style)
    : m_app(app),
      m_bankDialogs(app),
      m_messageLog(
          std::make_unique<CMessageLog>(CMessageLog::GetDefaultFile(app.IAppContext_GetName()))),
      m_workingDir(app.IAppContext_LoadWorkingDir()),
      m_bank(app.IAppContext_LoadBank()) {
  Create(parent, id, title, pos, size, style);
  SetMinSize(m_app.IAppContext_GetMinSize());
}

CFrmMain::~CFrmMain() {
  RememberChoices();
  // Before the log it shows goes.
  delete m_messages.get();
  Dispose();
}

bool CFrmMain::Create(wxWindow* parent, wxWindowID, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long) {
  if (!wxXmlResource::Get()->LoadFrame(this, parent, "ID_CFRMMAIN")) {
    wxLogError("Missing wxXmlResource::Get()->Load() in OnInit()?");
    return false;
  }
  SetTitle(title);
  SetIcons(ProgramIcons());
  if (pos != wxDefaultPosition) {
    Move(pos);
  }
  if (size != wxDefaultSize) {
    SetSize(size);
  }

  m_gauge = XRCCTRL(*this, "ID_GAUGE", CProgressBar);
  m_gauge->SetRange(100);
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
  // The resource's button widths are the least; a theme or a font that
  // needs more for a label gets it, around the same middle.
  for (wxWindow* child : GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child)) {
      const wxRect rect = button->GetRect();
      const wxSize best = button->GetBestSize();
      if (best.x > rect.width || best.y > rect.height) {
        const wxSize size(std::max(rect.width, best.x), std::max(rect.height, best.y));
        button->SetSize(rect.x + (rect.width - size.x) / 2, rect.y, size.x, size.y);
      }
    }
  }
  // Two lines of the status text's font, where the resource put the first.
  wxString lines = "Xg";
  for (int i = 1; i < kStatusLines; ++i) {
    lines += "\nXg";
  }
  // As high as the label itself makes two lines of its font.
  m_textStatus->SetLabelText(lines);
  m_textStatus->InvalidateBestSize();
  m_statusArea = wxRect(m_textStatus->GetPosition(),
                        wxSize(m_textStatus->GetSize().x, m_textStatus->GetBestSize().y));
  ShowStatus(wxString());
  Layout();
  return true;
}

void CFrmMain::IEngine_OnDropBank(const wxString& file) {
  if (!m_connected || m_busy || !m_engine) {
    return;
  }
  // The file manager's drag waits for the drop to return: a modal dialog
  // here would hold it (and its pointer grab) until the dialog closed.
  CallAfter([this, file] { SendBankFile(file, false); });
}

void CFrmMain::OpenBankFiles(const wxArrayString& files) {
  if (files.empty()) {
    return;
  }
  for (size_t i = 1; i < files.size(); ++i) {
    AddMessage("Not used: " + files[i] + " (one bank file is sent at a time).");
  }
  const wxString& file = files[0];
  if (!CheckBankFile(file)) {
    return;
  }
  if (m_connected && !m_busy && m_engine && m_modal == 0) {
    m_pendingBankFile.clear();
    CallAfter([this, file] { SendBankFile(file, true); });
    return;
  }
  m_pendingBankFile = file;
  AddMessage("Send Bank of " + file + " opens once the drum is connected and nothing else runs.");
}

void CFrmMain::SendBankFile(const wxString& file, bool wait) {
  if (IsBeingDeleted()) {
    return;
  }
  if (!m_connected || m_busy || !m_engine || m_modal > 0) {
    // Something came first since the flow was asked for.
    if (wait && m_pendingBankFile.empty()) {
      m_pendingBankFile = file;
    }
    return;
  }
  if (!CheckBankFile(file)) {
    return;
  }
  // The file came from another program (a drop, a file manager's Open):
  // this window and its dialog come to the front, the dialog with the
  // keyboard, once its modal loop runs.
  Raise();
  CallAfter([this] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      if (dialog && dialog->IsModal() && dialog->GetParent() == this) {
        dialog->Raise();
        dialog->SetFocus();
      }
    }
  });
  Modal([&] { m_engine->BankDownload(file); });
  RememberChoices();
}

bool CFrmMain::CheckBankFile(const wxString& file) {
  wxString problem;
  // Opened without waiting, so that a pipe of that name does not hold the
  // window.
  const int fd = ::open(file.fn_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    problem = Ivra::FileSystem::GetErrorString(errno);
  } else {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      problem = Ivra::FileSystem::GetErrorString(errno);
    } else if (!S_ISREG(info.st_mode)) {
      problem = "not a file";
    }
    ::close(fd);
  }
  if (problem.empty()) {
    return true;
  }
  ShowDialog("Send Bank to Drum", "Unable to read " + file + ": " + problem, kDlgError);
  return false;
}

void CFrmMain::SetStatusLabel(const wxString& text) {
  m_messageLog->Add(text);
  ShowStatus(text);
}

void CFrmMain::SetProgressText(const wxString& text) {
  // A step without a text of its own leaves the line as it is.
  if (!text.empty()) {
    ShowStatus(text);
  }
}

void CFrmMain::ShowStatus(const wxString& text) {
  m_statusText = text;
  const STextFit fit =
      FitText(text, m_statusArea.width, kStatusLines,
              [this](const wxString& line) { return m_textStatus->GetTextExtent(line).x; });
  m_textStatus->SetLabelText(fit.shown);
  m_textStatus->InvalidateBestSize();
  if (fit.shortened) {
    m_textStatus->SetToolTip(text);
  } else {
    m_textStatus->UnsetToolTip();
  }
  // One line stands in the middle of the two.
  const int height =
      fit.shown.Contains("\n") ? m_statusArea.height : m_statusArea.height / kStatusLines;
  m_textStatus->SetSize(m_statusArea.x, m_statusArea.y + (m_statusArea.height - height) / 2,
                        m_statusArea.width, height);
}

void CFrmMain::ShowDialog(const wxString& caption, const wxString& message, EDlgMode mode) {
  // The status line has usually just announced the same text.
  const std::vector<CMessageLog::SEntry>& entries = m_messageLog->GetEntries();
  if (entries.empty() || entries.back().text != message) {
    m_messageLog->Add(message);
  }
  // Nothing can be cancelled while the box waits for the user.
  const bool cancel = m_buttonCancel->IsEnabled();
  m_buttonCancel->Disable();
  const long icon = mode == kDlgError ? wxICON_ERROR : wxICON_INFORMATION;
  Modal([&] { wxMessageBox(message, caption, wxOK | icon, this); });
  m_buttonCancel->Enable(cancel && m_busy);
}

bool CFrmMain::SetProgress(float percent) {
  const int range = m_gauge->GetRange();
  const double scaled = std::trunc(static_cast<double>(percent) * (range / 100.0));
  // Written so that NaN lands on 0 too; the bar refuses values past its range.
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
  UpdateConnectionToolTip();
  OpenPendingBankFile();
}

void CFrmMain::OpenPendingBankFile() {
  if (m_pendingBankFile.empty() || !m_connected || m_busy || m_modal > 0) {
    return;
  }
  // Called from inside the engine's handshake or run: the flow opens after
  // it has returned.
  const wxString file = m_pendingBankFile;
  m_pendingBankFile.clear();
  CallAfter([this, file] { SendBankFile(file, true); });
}

void CFrmMain::OnBusy() {
  m_busy = true;
  m_buttonCancel->Enable();
  m_menuHandler->OnBusy();
}

void CFrmMain::OnReady() {
  m_busy = false;
  m_buttonCancel->Disable();
  m_gauge->SetValue(0);
  // Get and Send only while the drum is connected: a run that lost it
  // leaves them off.
  if (m_connected) {
    m_menuHandler->OnReady();
  } else {
    m_menuHandler->OnDisconnect();
  }
  if (!m_getBankFile.empty()) {
    // The run wrote the file only when it worked.
    const wxFileName written(m_getBankFile);
    if (written.FileExists() &&
        (!m_getBankFileTime.IsValid() || written.GetModificationTime() != m_getBankFileTime)) {
      m_lastFetched = m_getBankFile;
    }
    m_getBankFile.clear();
  }
  if (m_fetchDone) {
    // After the manager has finished with this call.
    CallAfter(std::move(m_fetchDone));
    m_fetchDone = nullptr;
  }
  if (m_quitQuestionOpen && !m_runEndedDuringQuestion) {
    // The question asks about a run that is no more.
    m_runEndedDuringQuestion = true;
    Ivra::CApplication::EndModalDialogs();
  } else if (!m_quitWhenReady) {
    OpenPendingBankFile();
  }
  // Called from inside the transfer manager: the window, and the engine
  // with it, goes once this call has returned.
  if (m_quitWhenReady) {
    Destroy();
  }
}

bool CFrmMain::MayQuitNow() {
  if (m_library && !m_library->MayClose()) {
    return false;
  }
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
  int answer = wxID_NO;
  m_quitQuestionOpen = true;
  m_runEndedDuringQuestion = false;
  Modal([&] { answer = question.ShowModal(); });
  m_quitQuestionOpen = false;
  // A run that ended while the question was open leaves nothing to stop:
  // the box went by itself, and the user asked to quit.
  if (m_runEndedDuringQuestion) {
    m_runEndedDuringQuestion = false;
    return true;
  }
  if (answer != wxID_YES) {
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
  // The engine's run ends now, also while a request waits for the drum;
  // its end takes the window with it.
  if (m_engine && m_engine->IsRunning()) {
    m_cancelRequested = false;
    m_engine->StopRun(wxString());
  }
  return false;
}

void CFrmMain::StopAndQuit() {
  // Inside a box or dialog the calls under it still run: they end first,
  // and this goes on once they have returned (LeaveModal).
  const bool ended = Ivra::CApplication::EndModalDialogs();
  if (m_modal > 0) {
    m_quitAfterModals = true;
    return;
  }
  if (ended) {
    // One of another window's, such as the Library's: it has ended by then.
    CallAfter([this] { StopAndQuit(); });
    return;
  }
  if (!m_busy || m_quitWhenReady) {
    Destroy();
    return;
  }
  m_quitWhenReady = true;
  SetStatusLabel("Stopping the transfer, then quitting...");
  if (m_engine && m_engine->IsRunning()) {
    // Ends the run now, as Cancel does; its end takes the window with it.
    m_engine->StopRun(wxString());
  } else {
    m_cancelRequested = true;
  }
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
  // Its exit status says whether a file manager took the folder; the window
  // hears of it on the main loop, also when it has gone by then.
  wxWeakRef<CFrmMain> window(this);
  auto* process = new CProcessEnd([window, folder](int status) {
    if (window) {
      window->CallAfter([window, folder, status] {
        if (window) {
          window->OnOpenerEnded(folder, status);
        }
      });
    }
  });
  if (wxExecute(argv, wxEXEC_ASYNC, process) <= 0) {
    delete process;
    ShowDialog("Open Backups Folder", "Unable to open folder " + folder, kDlgError);
  }
}

void CFrmMain::OnOpenerEnded(const wxString& folder, int status) {
  if (status == 0 || IsBeingDeleted()) {
    return;
  }
  // In the words of xdg-open's own exit codes.
  wxString reason;
  switch (status) {
    case 2:
      reason = "it is not there";
      break;
    case 3:
      reason = "no program to open a folder with";
      break;
    case 4:
      reason = "the file manager failed";
      break;
    default:
      reason = wxString::Format("xdg-open ended with status %d", status);
      break;
  }
  ShowDialog("Open Backups Folder", "Unable to open folder " + folder + ": " + reason, kDlgError);
}

void CFrmMain::OnRepeats(unsigned count) {
  if (count > 0) {
    AddMessage(CTransmitBase::GetRepeatText(count));
  }
}

void CFrmMain::AddMessage(const wxString& text) {
  m_messageLog->Add(text);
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
  m_portWatch = std::make_unique<Ivra::MIDI::CPortWatch>(*this);
  // EngineCreate has said why there is no pair. A pair that another program
  // holds is the right one, only busy: Test connects it once it is free.
  if (!EngineCreate() && !m_midiHandler->IsHeldElsewhere()) {
    wxCommandEvent event;
    OnSelectMIDIPorts(event);
  }
}

bool CFrmMain::EngineCreate() {
  OnConnect(false);
  // A new connection attempt starts from an empty bar.
  m_gauge->SetValue(0);
  RememberChoices();
  EngineDelete();
  m_portGone.clear();
  const wxString problem =
      m_midiHandler ? m_midiHandler->GetOpenProblem() : wxString(Connection::kSelectPorts);
  // A pair of which one port did not open gets no handshake: its answers
  // could not arrive, or its requests not go.
  if (IsPortSelected() && problem.empty()) {
    m_engine = std::make_unique<CEngine>(this, *m_midiHandler->GetPort(), *this, m_bankDialogs,
                                         m_workingDir);
    m_engine->SetBank(m_bank);
  } else {
    SetStatusLabel(problem.empty() ? wxString(Connection::kSelectPorts) : problem);
  }
  UpdateConnectionToolTip();
  return m_engine != nullptr;
}

void CFrmMain::EngineDelete() {
  if (m_engine) {
    m_engine->Abort();
    m_engine.reset();
  }
}

void CFrmMain::RememberChoices() {
  if (!m_engine) {
    return;
  }
  if (m_engine->GetWorkingDir() != m_workingDir) {
    m_workingDir = m_engine->GetWorkingDir();
    m_app.IAppContext_SaveWorkingDir(m_workingDir);
  }
  if (m_engine->GetBank() != m_bank) {
    m_bank = m_engine->GetBank();
    m_app.IAppContext_SaveBank(m_bank);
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
  // Nothing posted once it has gone, and nothing held is handled after.
  m_portWatch.reset();
  m_heldPorts.clear();
  m_midiHandler.reset();
  m_menuHandler.reset();
  m_toolBarHandler.reset();
  m_backdrop.reset();
}

CDlgMessages& CFrmMain::ShowMessages() {
  if (!m_messages) {
    m_messages = new CDlgMessages(this, *m_messageLog);
  }
  m_messages->Show();
  m_messages->Raise();
  return *m_messages;
}

wxString CFrmMain::GetConnectionToolTip() const {
  if (!m_midiHandler) {
    return wxString();
  }
  const wxString software = m_connected && m_engine ? m_engine->GetDrumSoftware() : wxString();
  const wxString pair = Connection::DescribeConnection(software, m_midiHandler->GetSpec());
  return m_portGone.empty() ? pair : m_portGone + "\n" + pair;
}

void CFrmMain::UpdateConnectionToolTip() {
  const wxString tip = GetConnectionToolTip();
  for (wxWindow* window :
       std::initializer_list<wxWindow*>{m_textConnected, m_bitmapConnected, m_bitmapNotConnected}) {
    if (tip.empty()) {
      window->UnsetToolTip();
    } else {
      window->SetToolTip(tip);
    }
  }
}

void CFrmMain::EnterModal() {
  ++m_modal;
}

void CFrmMain::LeaveModal() {
  if (--m_modal == 0 && m_quitAfterModals) {
    m_quitAfterModals = false;
    // Once the call that ran the box has returned.
    CallAfter([this] { StopAndQuit(); });
  }
  // Not for a window that is about to quit: the run ended under its quit
  // question.
  if (m_modal == 0 && !m_quitWhenReady && !m_runEndedDuringQuestion) {
    OpenPendingBankFile();
  }
  if (m_modal > 0 || m_heldPorts.empty()) {
    return;
  }
  // Not from here: the box may have been shown from inside a run that is
  // still reporting its end.
  CallAfter([this] {
    std::vector<std::unique_ptr<Ivra::MIDI::CEventPorts>> held;
    held.swap(m_heldPorts);
    for (const auto& event : held) {
      HandlePorts(*event);
    }
  });
}

void CFrmMain::OnMIDIPorts(Ivra::MIDI::CEventPorts& event) {
  if (m_modal > 0) {
    m_heldPorts.emplace_back(static_cast<Ivra::MIDI::CEventPorts*>(event.Clone()));
    return;
  }
  HandlePorts(event);
}

void CFrmMain::HandlePorts(const Ivra::MIDI::CEventPorts& event) {
  // A box opened while the held events are handled holds the rest again.
  if (m_modal > 0) {
    m_heldPorts.emplace_back(static_cast<Ivra::MIDI::CEventPorts*>(event.Clone()));
    return;
  }
  if (!m_midiHandler) {
    return;
  }
  const Ivra::MIDI::CStreamSpec& spec = m_midiHandler->GetSpec();
  const wxString chosen = event.IsSource() ? spec.GetInputName() : spec.GetOutputName();
  if (chosen.empty()) {
    return;
  }
  using Ivra::MIDI::EPortChange;
  const EPortChange change = event.GetChange();
  const bool went = (change == EPortChange::kRemoved && event.GetName() == chosen) ||
                    (change == EPortChange::kRenamed && event.GetOldName() == chosen &&
                     event.GetName() != chosen);
  const bool came = (change == EPortChange::kAdded || change == EPortChange::kRenamed) &&
                    event.GetName() == chosen;
  if (went) {
    OnChosenPortGone(Connection::GetPortGoneText(event.IsSource(), chosen));
  } else if (came) {
    OnChosenPortCame();
  }
}

void CFrmMain::OnChosenPortGone(const wxString& text) {
  // The other port of a pair that has gone already: the first one's text
  // stays.
  if (!m_portGone.empty() && !m_engine) {
    return;
  }
  const bool running = m_engine && m_engine->IsRunning();
  OnConnect(false);
  if (running) {
    // "Get Bank failed: MIDI input ... is gone." and what the run left, on
    // the status line and in its error box.
    m_engine->StopRun(text);
  } else {
    SetStatusLabel(text);
  }
  // Nothing of the engine is on the stack here: its run has ended.
  RememberChoices();
  EngineDelete();
  m_portGone = text;
  UpdateConnectionToolTip();
}

void CFrmMain::OnChosenPortCame() {
  // A drum's two ports come one after the other: the first that finds both
  // listed starts the handshake, the second finds it waiting.
  if (m_connected || m_busy || (m_engine && m_engine->IsHandshaking()) ||
      !m_midiHandler->IsPairListed()) {
    return;
  }
  m_midiHandler->Reopen();
  EngineCreate();
}

wxAboutDialogInfo CFrmMain::GetAboutInfo() const {
  const wxString name = m_app.IAppContext_GetName();
  wxAboutDialogInfo info;
  info.SetName(name);
  // The one product version, worded as every program of it says it
  // ("tamvex-cli 1.02 (build 40)").
  info.SetVersion(wxString::Format("%s (build %d)", Tamvex::kVersion, Tamvex::kBuild));
  wxString description = "The manager of the Tamvex drum module.\n\n";
  description += "MIDI service: " + MIDIServiceName();
  const wxString drum = m_connected && m_engine ? m_engine->GetDrumSoftware() : wxString();
  if (!drum.empty()) {
    description += "\nDrum software: " + drum;
  }
  info.SetDescription(description);
  info.SetCopyright(
      wxString::Format("Copyright (c) %s Halvik. All rights reserved.", Tamvex::kBuildYear));
  info.SetWebSite(kWebSite, kWebAddress);
  const wxBitmap icon = wxXmlResource::Get()->LoadBitmap("ID_BITMAP_ICON_128");
  if (icon.IsOk()) {
    wxIcon picture;
    picture.CopyFromBitmap(icon);
    info.SetIcon(picture);
  }
  return info;
}

// The engine runs its dialogs: the window's ports are followed once it has
// returned.
void CFrmMain::OnBankUpload(wxCommandEvent&) {
  if (m_engine) {
    const wxString before = m_engine->GetUploadFile();
    // What the chosen file was is known only once the dialog has closed
    // and the run has started; it is looked at before anything arrives.
    Modal([this] { m_engine->BankUpload(); });
    RememberChoices();
    const wxString file = m_engine ? m_engine->GetUploadFile() : wxString();
    if (m_busy && !file.empty() && file != before) {
      m_getBankFile = file;
      const wxFileName name(file);
      m_getBankFileTime = name.FileExists() ? name.GetModificationTime() : wxDateTime();
    }
  }
}

CFrmLibrary& CFrmMain::ShowLibrary() {
  if (!m_library) {
    m_library = new CFrmLibrary(this, *this);
  }
  m_library->Show();
  m_library->Raise();
  return *m_library;
}

bool CFrmMain::ILibraryHost_CanFetch() const {
  return m_connected && !m_busy && m_engine;
}

bool CFrmMain::StartLibraryRun(std::function<void()> done, const std::function<bool()>& start) {
  if (!ILibraryHost_CanFetch() || m_fetchDone) {
    return false;
  }
  m_fetchDone = std::move(done);
  if (!start()) {
    m_fetchDone = nullptr;
    return false;
  }
  return true;
}

bool CFrmMain::ILibraryHost_FetchBank(unsigned bank, const wxString& file,
                                      std::function<void()> done) {
  return StartLibraryRun(std::move(done), [&] { return m_engine->BankUploadInto(bank, file); });
}

bool CFrmMain::ILibraryHost_FetchProgram(unsigned bank, unsigned location, const wxString& file,
                                         std::function<void()> done) {
  return StartLibraryRun(std::move(done),
                         [&] { return m_engine->ProgramUploadInto(bank, location, file); });
}

bool CFrmMain::ILibraryHost_SendProgram(const wxString& file, unsigned from, unsigned bank,
                                        unsigned location, bool safetyCopy,
                                        std::function<void()> done) {
  return StartLibraryRun(std::move(done), [&] {
    return m_engine->ProgramDownloadFrom(file, from, bank, location, safetyCopy);
  });
}

void CFrmMain::OnBankDownload(wxCommandEvent&) {
  if (m_engine) {
    Modal([this] { m_engine->BankDownload(); });
    RememberChoices();
  }
}

void CFrmMain::OnDrumBackup(wxCommandEvent&) {
  if (m_engine) {
    Modal([this] { m_engine->DrumBackup(); });
  }
}

void CFrmMain::OnDrumRestore(wxCommandEvent&) {
  if (m_engine) {
    Modal([this] { m_engine->DrumRestore(); });
  }
}

void CFrmMain::OnOpenBackups(wxCommandEvent&) {
  OpenBackupsFolder();
}

void CFrmMain::OnSelectMIDIPorts(wxCommandEvent&) {
  if (m_midiHandler) {
    Modal([this] { m_midiHandler->OnPortSelect(); });
  }
  EngineCreate();
}

void CFrmMain::OnTestMIDIConnection(wxCommandEvent&) {
  // A pair that went away, or did not open, is opened anew first.
  if (m_midiHandler && (!m_portGone.empty() || !m_midiHandler->GetOpenProblem().empty())) {
    m_midiHandler->Reopen();
  }
  EngineCreate();
}

void CFrmMain::OnViewMessages(wxCommandEvent&) {
  ShowMessages();
}

void CFrmMain::OnViewLibrary(wxCommandEvent&) {
  ShowLibrary();
}

void CFrmMain::OnAbout(wxCommandEvent&) {
  Modal([this] { wxAboutBox(GetAboutInfo(), this); });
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
  // The engine's run ends at once, also while a request waits for the drum;
  // whatever else reports progress sees the request at its next report.
  if (m_engine && m_engine->IsRunning()) {
    m_engine->StopRun(wxString());
    return;
  }
  m_cancelRequested = true;
}

void CFrmMain::OnCharHook(wxKeyEvent& event) {
  // Escape is Cancel while Cancel can be pressed, wherever the focus is.
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers() &&
      m_buttonCancel->IsEnabled()) {
    wxCommandEvent click(wxEVT_BUTTON, m_buttonCancel->GetId());
    click.SetEventObject(m_buttonCancel);
    m_buttonCancel->GetEventHandler()->ProcessEvent(click);
    return;
  }
  event.Skip();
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
