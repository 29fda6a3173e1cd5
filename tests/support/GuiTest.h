#pragma once

// Helpers for tests that run the real toolkit on a display (link them with
// tamvex_add_gtest(... GUI)). The GUI test main (GuiTestMain.cpp):
//   - gives every test process a private HOME and XDG_CONFIG_HOME, so the
//     store file and the single-instance lock are its own;
//   - creates the application object CApp and starts the toolkit;
//   - runs the application's start-up short of its main window: the store,
//     the image and resource handlers and the built-in resource;
//   - turns toolkit assertions (and so unmet wxTEST_DIALOG expectations)
//     into test failures, and sends the toolkit's log to stderr.
// Without a display every GuiTest fails when TAMVEX_TEST_REQUIRE_SERVICES=1
// and skips otherwise.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/testing.h>

#include "support/ConsoleEventLoop.h"

namespace TamvexTest {

// True when the GUI test main brought the toolkit up.
bool GuiAvailable();

// The private home folder of this test process (HOME); XDG_CONFIG_HOME is
// its "config" sub-folder.
wxString TestHome();

// Base fixture of every test that needs the display. Fixtures put their own
// set-up and tear-down in the two hooks, which run only when the display is
// there.
class GuiTest : public ::testing::Test {
protected:
  void SetUp() final;
  void TearDown() final;
  virtual void SetUpOnDisplay() {}
  virtual void TearDownOnDisplay() {}
};

// What a file chooser offered when it came up.
struct SChooserSeen {
  wxString message;
  wxString directory;
  wxString filename;
  wxString wildcard;
  long style = 0;
};

// Answers the next file chooser inside wxTEST_DIALOG as a user would who
// picks or types path and confirms (or, with an answer other than wxID_OK,
// gives up). The native chooser takes the path in asynchronously, so this
// runs the event loop until the chooser reports it.
class ChooseFile : public wxExpectModalBase<wxFileDialog, ChooseFile> {
public:
  explicit ChooseFile(const wxString& path, SChooserSeen* seen = nullptr, int answer = wxID_OK);

protected:
  int OnInvoked(wxFileDialog* dialog) const override;

private:
  wxString m_path;
  SChooserSeen* m_seen;
  int m_answer;
};

// What a message box showed.
struct SMessageSeen {
  wxString message;
  wxString caption;
  long style = 0;
  wxWindow* parent = nullptr;
};

// Answers the next message box inside wxTEST_DIALOG with answer (wxID_OK,
// wxID_YES, wxID_NO, ...), after recording what it showed.
class AnswerMessage : public wxExpectModalBase<wxMessageDialog, AnswerMessage> {
public:
  explicit AnswerMessage(int answer, SMessageSeen* seen = nullptr);

protected:
  int OnInvoked(wxMessageDialog* dialog) const override;

private:
  int m_answer;
  SMessageSeen* m_seen;
};

}  // namespace TamvexTest
