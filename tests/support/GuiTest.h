#pragma once

// Helpers for tests that run the real toolkit on a display (link them with
// tamvex_add_gtest(... GUI)). The GUI test main (GuiTestMain.cpp):
//   - gives every test process a private HOME, XDG_CONFIG_HOME and
//     XDG_RUNTIME_DIR, so the store file, the message log, the
//     single-instance lock and its socket are its own;
//   - creates the application object CApp and starts the toolkit;
//   - runs the application's start-up short of its main window: the store,
//     the image and resource handlers and the built-in resource;
//   - turns toolkit assertions (and so unmet wxTEST_DIALOG expectations)
//     into test failures, and sends the toolkit's log to stderr.
// Without a display every GuiTest fails when TAMVEX_TEST_REQUIRE_SERVICES=1
// and skips otherwise.

#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/string.h>
#include <wx/testing.h>

#include "support/ConsoleEventLoop.h"

namespace TamvexTest {

// True when the GUI test main brought the toolkit up.
bool GuiAvailable();

// The private home folder of this test process (HOME); XDG_CONFIG_HOME is
// its "config" sub-folder, XDG_RUNTIME_DIR its "runtime" one.
wxString TestHome();
// The application's message log file in the private home.
std::string MessageLogFile();

// The application's store file in the private XDG configuration folder.
std::string StoreFile();
// The end of a run as far as the store goes (written if changed, then gone),
// and the start of the next one (read again).
void EndRun();
void NextRun();
// A run that starts with no store file, whatever ran before in this process.
void FreshRun();
// The store file as the exit wrote it holds the working folder at its root
// and both port names in their groups.
void ExpectStoreFileHolds(const wxString& workingDir, const wxString& input,
                          const wxString& output);

// Runs action on the first top-level window that found() returns (null: not
// yet), once it is shown on the screen, from the event loop: nested loops of
// modal dialogs included, so a test can play the user inside a dialog that
// the code under test runs itself. Fails the test when none comes within
// the limit. Give it before the call that shows the window.
void WhenShown(const std::function<wxWindow*()>& found,
               const std::function<void(wxWindow&)>& action,
               std::chrono::milliseconds limit = std::chrono::seconds(20),
               const std::string& what = "window");

// Runs action from the event loop once ready() returns true, nested loops
// of modal dialogs included (a native one, which the toolkit does not list
// among its windows, say). Fails the test when it does not within limit.
void WhenReady(const std::function<bool()>& ready, const std::function<void()>& action,
               std::chrono::milliseconds limit = std::chrono::seconds(20),
               const std::string& what = "moment");

// Runs action from the event loop once delay has passed, so that what came
// before (input on the display, say) has been handled meanwhile.
void After(std::chrono::milliseconds delay, const std::function<void()>& action);

// The dialogs running modally now, the innermost last; native ones such as
// GTK's file chooser, which the toolkit keeps out of its list of windows,
// included.
std::vector<wxDialog*> ModalDialogs();

// The same for the innermost modal dialog of type T.
template <class T>
void WhenModal(const std::function<void(T&)>& action,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  WhenShown(
      []() -> wxWindow* {
        const std::vector<wxDialog*> dialogs = ModalDialogs();
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
          if (auto* dialog = dynamic_cast<T*>(*it)) {
            return dialog;
          }
        }
        return nullptr;
      },
      [action](wxWindow& window) { action(dynamic_cast<T&>(window)); }, limit, typeid(T).name());
}

// Runs code with every modal dialog taken as unexpected: a dialog that comes
// fails the test instead of waiting for a user.
void WithoutDialogs(const std::function<void()>& code);

// A button click as the button itself reports it.
void Click(wxWindow& parent, int id);
void Click(wxWindow& parent, const char* resourceName);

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
  // The labels of its buttons, where the code gave its own.
  wxString yesLabel;
  wxString noLabel;
  wxString okLabel;
  // A message box with a check box: its text and its state when shown.
  wxString checkBoxText;
  bool checkBoxChecked = false;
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

// Answers the next message box with a check box (wxRichMessageDialog)
// inside wxTEST_DIALOG with answer, the check box left checked as given,
// after recording what it showed.
class AnswerRichMessage : public wxExpectModalBase<wxRichMessageDialog, AnswerRichMessage> {
public:
  AnswerRichMessage(int answer, bool checked, SMessageSeen* seen = nullptr);

protected:
  int OnInvoked(wxRichMessageDialog* dialog) const override;

private:
  int m_answer;
  bool m_checked;
  SMessageSeen* m_seen;
};

}  // namespace TamvexTest
