#include "app/App.h"

#include <wx/fileconf.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "Resources/TamvexManager.h"
#include "app/CmdLine.h"
#include "connection/ConfigStore.h"
#include "connection/Connection.h"
#include "ui/FrmMain.h"

namespace {

const char kWorkingDirKey[] = "/WorkingDir";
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
  if (!IsSingleInstance()) {
    wxMessageBox(wxString::Format("%s is already running.", GetName()), GetName(),
                 wxOK | wxICON_INFORMATION, nullptr);
    // The toolkit does not call OnExit after a failed OnInit.
    OnExit();
    return false;
  }
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  InitResourceHandlers();
  TamvexManagerInitXML();
  CreateMainWindow();
  BringToFront();
  return true;
}

int CApp::OnExit() {
  m_checker.reset();  // releases the lock
  return Ivra::CApplication::OnExit();
}

std::unique_ptr<wxFileConfig> CApp::OpenConfig() {
  return Connection::OpenConfigStore(Ivra::FileSystem::EConfigAccess::kReadWrite);
}

void CApp::CreateMainWindow() {
  wxString title = GetName();
  CCmdLine::SConfig config;
  CCmdLine(argc, argv).Parse(&config);
  if (!config.summary.empty()) {
    title += " [-" + config.summary + "]";
  }
  // Position, size and frame style come from the resource.
  CFrmMain* frame = new CFrmMain(*this, nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                                 wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
  frame->Hide();
  frame->SetConfig(config);
  frame->SetTitle(title);
  frame->PreRun();
  frame->Show();
  SetTopWindow(frame);
  frame->Run();
}

bool CApp::IsSingleInstance() {
  m_checker = std::make_unique<wxSingleInstanceChecker>(GetName() + "-" + wxGetUserId());
  return !m_checker->IsAnotherRunning();
}

wxString CApp::LoadWorkingDir() {
  wxFileConfig* config = GetConfig();
  return config ? config->Read(kWorkingDirKey, wxString()) : wxString();
}

void CApp::SaveWorkingDir(const wxString& dir) {
  if (wxFileConfig* config = GetConfig()) {
    config->Write(kWorkingDirKey, dir);
  }
}

bool CApp::IAppContext_LoadSafetyCopy() {
  wxFileConfig* config = GetConfig();
  // Until the user says otherwise, nothing on the drum is overwritten
  // without a copy.
  return config ? config->ReadBool(kSafetyCopyKey, true) : true;
}

void CApp::IAppContext_SaveSafetyCopy(bool on) {
  if (wxFileConfig* config = GetConfig()) {
    config->Write(kSafetyCopyKey, on);
  }
}

void CApp::BringToFront() {
  // A desktop gives the focus to a new window of the application the user
  // started; raising the main window is what is left to ask for here.
  if (wxWindow* top = GetTopWindow()) {
    top->Raise();
  }
}
