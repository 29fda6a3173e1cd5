#include "app/App.h"

#include <cstdlib>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "Resources/TamvexManager.h"
#include "app/CmdLine.h"
#include "connection/ConfigStore.h"
#include "connection/Connection.h"
#include "ivra/filesystem/TempDir.h"
#include "ivra/gui/InstanceSocket.h"
#include "ivra/gui/QuitSignals.h"
#include "ivra/midi/MIDIService.h"
#include "ui/FrmMain.h"

namespace {

const char kWorkingDirKey[] = "/WorkingDir";
const char kBankKey[] = "/Bank";

// What the desktop gave this launch to tie its window to (empty when
// nothing).
wxString StartupId() {
  const char* id = std::getenv("DESKTOP_STARTUP_ID");
  return id ? wxString::FromUTF8(id) : wxString();
}
const char kSafetyCopyKey[] = "/SafetyCopy";

}  // namespace

CApp& wxGetApp() {
  return *static_cast<CApp*>(wxApp::GetInstance());
}

wxIMPLEMENT_DYNAMIC_CLASS(CApp, Ivra::CApplication);

wxBEGIN_EVENT_TABLE(CApp, Ivra::CApplication)
wxEND_EVENT_TABLE()

CApp::CApp() : Ivra::CApplication(Connection::kAppName, Connection::kVendorName) {}

CApp::~CApp() = default;

bool CApp::OnInit() {
  Ivra::CApplication::OnInit();
  Connection::SetUpMIDI();
  // The name other programs' patchbays show for the window's ports.
  (void)Ivra::MIDI::SetMIDIClientName("Tamvex Manager");
  if (!IsSingleInstance()) {
    // Files go to the running copy, which comes to the front with them;
    // this copy then ends as a finished start does.
    const wxArrayString files = AbsoluteFiles();
    if (!files.empty() && Ivra::CInstanceSocket(GetName()).AskToOpen(StartupId(), files)) {
      CallAfter([this] { ExitMainLoop(); });
      return true;
    }
    // The running copy comes to the front first; the message says why
    // nothing else happens.
    (void)Ivra::CInstanceSocket(GetName()).AskToRaise(StartupId());
    wxMessageBox(wxString::Format("%s is already running.", GetName()), GetName(),
                 wxOK | wxICON_INFORMATION, nullptr);
    // The toolkit does not call OnExit after a failed OnInit.
    OnExit();
    return false;
  }
  // From here on the three signals that ask a program to end are Stop and
  // Quit, done on the main loop, so that nothing of this run is left behind.
  m_quitSignals = std::make_unique<Ivra::CQuitSignals>();
  (void)m_quitSignals->Start([this](int) { OnQuitSignal(); });
  // The work folder of a run that crashed (the window's or tamvex-cli's)
  // goes at this start, not only with the next transfer.
  CTempDir::RemoveLeftovers(CTempDir::GetDefaultBase());
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  InitResourceHandlers();
  TamvexManagerInitXML();
  CreateMainWindow();
  if (m_quitRequested) {
    // A signal during start-up (in a first box or the port dialog): the
    // window went, or goes now, before the main loop that would have seen
    // it go began; the loop ends as soon as it runs, and OnExit follows.
    if (wxWindow* top = GetTopWindow(); top && !top->IsBeingDeleted()) {
      top->Destroy();
    }
    CallAfter([this] { ExitMainLoop(); });
    return true;
  }
  BringToFront();
  return true;
}

int CApp::OnExit() {
  m_instanceSocket.reset();  // a second copy may start from now on
  const int result = Ivra::CApplication::OnExit();
  m_quitSignals.reset();
  return result;
}

void CApp::OnQuitSignal() {
  m_quitRequested = true;
  auto* frame = dynamic_cast<CFrmMain*>(GetTopWindow());
  if (frame && !frame->IsBeingDeleted()) {
    frame->StopAndQuit();
  }
}

void CApp::OnRaiseRequest(const wxString& startupId, const wxArrayString& files) {
  // The window may be gone already while the program winds down.
  wxWindow* top = GetTopWindow();
  auto* frame = dynamic_cast<CFrmMain*>(top);
  if (!frame || frame->IsBeingDeleted()) {
    return;
  }
  Ivra::CApplication::BringToFront(*frame, startupId);
  frame->AddMessage(
      wxString::Format("%s was started again: this window came to the front.", GetName()));
  if (files.empty()) {
    return;
  }
  // After the answer to the second copy, which waits for it: a box for a
  // file that cannot be read would hold it.
  wxWeakRef<CFrmMain> window(frame);
  CallAfter([window, files] {
    if (window && !window->IsBeingDeleted()) {
      window->OpenBankFiles(files);
    }
  });
}

wxArrayString CApp::AbsoluteFiles() {
  CCmdLine::SConfig config;
  CCmdLine(argc, argv).Parse(&config);
  // The running copy has a working folder of its own.
  wxArrayString files;
  for (const wxString& file : config.files) {
    wxFileName name(file);
    (void)name.MakeAbsolute();
    files.Add(name.GetFullPath());
  }
  return files;
}

std::unique_ptr<wxFileConfig> CApp::OpenConfig() {
  return Connection::OpenConfigStore(Ivra::FileSystem::EConfigAccess::kReadWrite,
                                     &m_configProblem);
}

void CApp::TellConfigProblem(CFrmMain& frame) {
  if (m_configProblem.empty()) {
    return;
  }
  // Nobody is there to read it when the program is asked to end; the
  // message log keeps it all the same.
  if (m_quitRequested) {
    frame.AddMessage(m_configProblem);
    return;
  }
  // Before the port dialog, which a store that starts afresh opens: the
  // user sees why the ports are asked for again. Into the message log too.
  const wxString text = m_configProblem;
  m_configProblem.clear();
  frame.ShowDialog(GetName(), text, IProgress::kDlgInfo);
}

void CApp::CreateMainWindow() {
  wxString title = GetName();
  CCmdLine::SConfig config;
  CCmdLine(argc, argv).Parse(&config);
  if (!config.summary.empty()) {
    title += " [-" + config.summary + "]";
  }
  // Position, size and frame style come from the resource.
  CFrmMain* frame =
      new CFrmMain(*this, nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxMINIMIZE_BOX | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
  frame->Hide();
  frame->SetConfig(config);
  frame->SetTitle(title);
  frame->PreRun();
  frame->Show();
  SetTopWindow(frame);
  TellConfigProblem(*frame);
  // A signal before this point found no window to stop.
  if (!m_quitRequested) {
    frame->Run();
    frame->OpenBankFiles(config.files);
  }
}

bool CApp::IsSingleInstance() {
  // Listening at once, before the main window, whose first port dialog runs
  // a loop of its own: a second copy started meanwhile is answered too.
  m_instanceSocket = std::make_unique<Ivra::CInstanceSocket>(GetName());
  if (m_instanceSocket->Listen(
          [this](const wxString& id, const wxArrayString& files) { OnRaiseRequest(id, files); })) {
    return true;
  }
  // Nobody answering is no other copy, whatever a copy that died left
  // behind; without a private folder for the socket there is no telling,
  // and this copy runs.
  const bool another = m_instanceSocket->IsAnswered();
  m_instanceSocket.reset();
  return !another;
}

wxString CApp::LoadWorkingDir() {
  wxFileConfig* config = GetConfig();
  return config ? config->Read(kWorkingDirKey, wxString()) : wxString();
}

void CApp::SaveWorkingDir(const wxString& dir) {
  if (wxFileConfig* config = GetConfig()) {
    config->Write(kWorkingDirKey, dir);
    config->Flush();
  }
}

int CApp::LoadBank() {
  wxFileConfig* config = GetConfig();
  const long bank = config ? config->ReadLong(kBankKey, 1) : 1;
  return bank >= 1 && bank <= Connection::kBanks ? static_cast<int>(bank - 1) : 0;
}

void CApp::SaveBank(int bank) {
  wxFileConfig* config = GetConfig();
  if (config && bank >= 0 && bank < Connection::kBanks) {
    config->Write(kBankKey, static_cast<long>(bank + 1));
    config->Flush();
  }
}

bool CApp::IAppContext_LoadSafetyCopy() {
  wxFileConfig* config = GetConfig();
  // Until the user says otherwise, nothing on the drum is overwritten
  // without a copy.
  return config ? config->ReadBool(kSafetyCopyKey, true) : true;
}

void CApp::IAppContext_SaveSafetyCopy(bool on) {
  wxFileConfig* config = GetConfig();
  if (config && config->ReadBool(kSafetyCopyKey, true) != on) {
    config->Write(kSafetyCopyKey, on);
    config->Flush();
  }
}

void CApp::BringToFront() {
  // A desktop gives the focus to a new window of the application the user
  // started; raising the main window is what is left to ask for here.
  if (wxWindow* top = GetTopWindow()) {
    top->Raise();
  }
}
