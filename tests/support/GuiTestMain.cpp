// main for the GUI tests: see GuiTest.h.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Resources/TamvexManager.h"
#include "app/App.h"
#include "connection/Connection.h"
#include "support/CaseServers.h"
#include "support/GuiTest.h"

namespace {

bool g_guiAvailable = false;
std::string g_home;

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str().data(), line)
      << "toolkit assertion in " << func << ": " << cond << " " << msg;
}

// Everything the application keeps per user lands in a folder of this
// process: the store ($XDG_CONFIG_HOME), the single-instance lock ($HOME),
// its socket and the work folders ($XDG_RUNTIME_DIR), the message log.
void UsePrivateHome() {
  std::string base = std::filesystem::temp_directory_path() / "tamvex-gui-test.XXXXXX";
  if (!mkdtemp(base.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_home = base;
  // The display's cookie stays where it was.
  const char* home = std::getenv("HOME");
  if (!std::getenv("XAUTHORITY") && home) {
    const std::string cookie = std::string(home) + "/.Xauthority";
    if (std::filesystem::exists(cookie)) {
      setenv("XAUTHORITY", cookie.c_str(), 1);
    }
  }
  setenv("HOME", g_home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_home + "/config").c_str(), 1);
  // The message log ($XDG_STATE_HOME) and the single-instance socket
  // ($XDG_RUNTIME_DIR) are this process's too, and those of the programs it
  // starts.
  unsetenv("XDG_STATE_HOME");
  const std::string runtime = g_home + "/runtime";
  mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  unsetenv("DESKTOP_STARTUP_ID");
  setenv("NO_AT_BRIDGE", "1", 0);
  // GTK's file chooser keeps its settings; without a session bus, in memory.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  setenv("GTK_A11Y", "none", 0);
}

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

// The application's OnInit short of the single-instance lock and the main
// window, which tests make themselves.
void StartApplication() {
  wxGetApp().Ivra::CApplication::OnInit();
  Connection::SetUpMIDI();
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  TamvexManagerInitXML();
}

}  // namespace

namespace TamvexTest {

bool GuiAvailable() {
  return g_guiAvailable;
}

wxString TestHome() {
  return wxString::FromUTF8(g_home);
}

}  // namespace TamvexTest

int main(int argc, char** argv) {
  TamvexTest::UseTheServersOfThisCase();
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) {
    return RUN_ALL_TESTS();
  }
  UsePrivateHome();
  if (HaveDisplay()) {
    wxApp::SetInstance(new CApp);
    g_guiAvailable = wxEntryStart(argc, argv);
  }
  if (g_guiAvailable) {
    wxSetAssertHandler(AssertToFailure);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    StartApplication();
  }
  const int result = RUN_ALL_TESTS();
  if (g_guiAvailable) {
    wxGetApp().OnExit();
    wxEntryCleanup();
  }
  std::error_code ignored;
  std::filesystem::remove_all(g_home, ignored);
  return result;
}
