/*
 * Lets a test act on windows and dialogs while the code under test is busy in an event loop of its
 * own. Planned actions are timers kept in g_waiting; they fire from whichever loop is running, and
 * TearDown destroys them. A modal hook for the whole process lists the open dialogs. Other helpers
 * restart the application around its store file, send button events, or answer file choosers and
 * message boxes in the user's place.
 */
#include "support/GuiTest.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"

namespace TamvexTest {

namespace {

// Looks every few milliseconds whether its moment has come, until it acts or
// gives up.
class CWhen : public wxTimer {
public:
  // The timer starts here, so the object needs a running event loop to get anywhere, and it must
  // outlive its last tick.
  CWhen(const std::function<bool()>& ready, const std::function<void()>& action,
        std::chrono::milliseconds limit, const std::string& what)
      : m_ready(ready),
        m_action(action),
        m_deadline(std::chrono::steady_clock::now() + limit),
        m_what(what) {
    Start(10);
  }

  void Notify() override {
    // The condition is tested before the deadline, so one that holds on a late tick still leads to
    // the action.
    if (m_ready()) {
      // Stopped first: the action may run a nested event loop of its own.
      Stop();
      m_action();
    } else if (std::chrono::steady_clock::now() >= m_deadline) {
      Stop();
      // Not fatal: the test goes on, with the failure recorded.
      ADD_FAILURE() << "the " << m_what << " the test waited for did not come";
    }
  }

private:
  std::function<bool()> m_ready;
  std::function<void()> m_action;
  std::chrono::steady_clock::time_point m_deadline;
  std::string m_what;
};

// Kept until the test ends: a timer must not go from inside its own Notify.
std::vector<std::unique_ptr<CWhen>> g_waiting;

// Sees every dialog that really runs modally, and lets it run.
class CModalWatch : public wxModalDialogHook {
public:
  CModalWatch() { Register(); }
  std::vector<wxDialog*> m_dialogs;

protected:
  int Enter(wxDialog* dialog) override {
    m_dialogs.push_back(dialog);
    // wxID_NONE tells the toolkit to show the dialog as usual; another value would be taken as its
    // answer.
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it) {
      if (*it == dialog) {
        // Erasing makes the iterator invalid, so the loop must be left at once.
        m_dialogs.erase(it);
        return;
      }
    }
  }
};

// Dialogs opened before the first call are not in the list, which is why WhenShown and WhenReady
// call this before they queue anything.
CModalWatch& Watch() {
  // Made on first use, when the toolkit is up; a hook is for the whole process.
  static CModalWatch* watch = new CModalWatch;
  return *watch;
}

}  // namespace

std::string StoreFile() {
  return (TestHome() + "/config/Tamvex Manager.conf").utf8_string();
}

std::string MessageLogFile() {
  return (TestHome() + "/.local/state/Tamvex Manager/messages.log").utf8_string();
}

void EndRun() {
  // The qualified name calls the base class's version directly, past any override in the
  // application's own class.
  wxGetApp().Ivra::CApplication::OnExit();
}

void NextRun() {
  wxGetApp().Ivra::CApplication::OnInit();
}

// The file is removed between the runs: earlier, the ending run could write it again; later, the
// new run could already have read it.
void FreshRun() {
  EndRun();
  std::filesystem::remove(StoreFile());
  NextRun();
}

// Returns a copy, so the caller's list does not change as dialogs open and close.
std::vector<wxDialog*> ModalDialogs() {
  return Watch().m_dialogs;
}

void ExpectStoreFileHolds(const wxString& workingDir, const wxString& input,
                          const wxString& output) {
  std::ifstream file(StoreFile());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t in = text.find("[MIDI/In]\n");
  const size_t out = text.find("[MIDI/Out]\n");
  ASSERT_NE(in, std::string::npos) << text;
  ASSERT_NE(out, std::string::npos) << text;
  // If the entry is missing, find gives npos, the largest size_t, and the comparison below fails
  // as it should.
  const size_t dir = text.find("WorkingDir=" + workingDir.utf8_string() + "\n");
  EXPECT_LT(dir, std::min(in, out)) << "the folder belongs at the root: " << text;
  // Each group runs to the next one or to the end.
  const auto group = [&](size_t at) { return text.substr(at, text.find('[', at + 1) - at); };
  // The leading newline makes the match start at a line, so a key that merely ends in "Name" does
  // not count.
  EXPECT_NE(group(in).find("\nName=" + input.utf8_string() + "\n"), std::string::npos) << text;
  EXPECT_NE(group(out).find("\nName=" + output.utf8_string() + "\n"), std::string::npos) << text;
}

void WhenShown(const std::function<wxWindow*()>& found,
               const std::function<void(wxWindow&)>& action, std::chrono::milliseconds limit,
               const std::string& what) {
  Watch();
  // Shared by both lambdas: the condition stores the window it found, and the action uses it in
  // the same tick.
  auto window = std::make_shared<wxWindow*>(nullptr);
  g_waiting.push_back(std::make_unique<CWhen>(
      [found, window] {
        *window = found();
        return *window && (*window)->IsShownOnScreen();
      },
      [action, window] { action(**window); }, limit, what));
}

void WhenReady(const std::function<bool()>& ready, const std::function<void()>& action,
               std::chrono::milliseconds limit, const std::string& what) {
  Watch();
  g_waiting.push_back(std::make_unique<CWhen>(ready, action, limit, what));
}

// With a delay of 50 ms the condition holds from 50 ms on and the deadline is at 1050 ms. As the
// condition is tested first, even a very late tick runs the action.
void After(std::chrono::milliseconds delay, const std::function<void()>& action) {
  const auto due = std::chrono::steady_clock::now() + delay;
  g_waiting.push_back(
      std::make_unique<CWhen>([due] { return std::chrono::steady_clock::now() >= due; }, action,
                              delay + std::chrono::seconds(1), "moment"));
}

// The hook has no expected dialogs, so a modal dialog opened by the code is reported as a failure.
void WithoutDialogs(const std::function<void()>& code) {
  wxTestingModalHook hook(__FILE__, __LINE__, __func__);
  code();
}

// The event is processed directly, without mouse input, so its handler has finished when this
// returns.
void Click(wxWindow& parent, int id) {
  wxWindow* button = parent.FindWindow(id);
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

void Click(wxWindow& parent, const char* resourceName) {
  Click(parent, XRCID(resourceName));
}

// Tests prepare in SetUpOnDisplay, which runs just when there is a display. Without one the test
// is skipped, or fails if the environment variable is "1".
void GuiTest::SetUp() {
  if (GuiAvailable()) {
    SetUpOnDisplay();
    return;
  }
  const char* require = std::getenv("TAMVEX_TEST_REQUIRE_SERVICES");
  if (require && std::string(require) == "1") {
    FAIL() << "no display: the GUI tests need an X server (scripts/test starts Xvfb)";
  }
  GTEST_SKIP() << "no display";
}

// Runs after a skipped test too, hence the second check for a display. Clearing the timers keeps
// an unfired action from reaching the next test.
void GuiTest::TearDown() {
  if (GuiAvailable()) {
    TearDownOnDisplay();
    g_waiting.clear();
  }
}

ChooseFile::ChooseFile(const wxString& path, SChooserSeen* seen, int answer)
    : m_path(path), m_seen(seen), m_answer(answer) {}

// The dialog's own settings are recorded before SetPath changes them. An answer other than wxID_OK
// leaves the path alone.
int ChooseFile::OnInvoked(wxFileDialog* dialog) const {
  if (m_seen) {
    m_seen->message = dialog->GetMessage();
    m_seen->directory = dialog->GetDirectory();
    m_seen->filename = dialog->GetFilename();
    m_seen->wildcard = dialog->GetWildcard();
    m_seen->style = dialog->GetWindowStyle();
  }
  if (m_answer != wxID_OK) {
    return m_answer;
  }
  dialog->SetPath(m_path);
  // The chooser may take the path only while events are handled, so the loop runs until GetPath
  // reports it.
  const bool taken =
      RunEventLoopUntil([&] { return dialog->GetPath() == m_path; }, std::chrono::seconds(10));
  EXPECT_TRUE(taken) << "the file chooser did not take " << m_path << " (it reports "
                     << dialog->GetPath() << ")";
  return m_answer;
}

AnswerMessage::AnswerMessage(int answer, SMessageSeen* seen) : m_answer(answer), m_seen(seen) {}

namespace {

// The seen pointer must not be null; both callers test it first.
void Record(wxMessageDialogBase* dialog, SMessageSeen* seen) {
  seen->message = dialog->GetMessage();
  seen->caption = dialog->GetCaption();
  seen->style = dialog->GetMessageDialogStyle();
  seen->parent = dialog->GetParent();
  seen->yesLabel = dialog->GetYesLabel();
  seen->noLabel = dialog->GetNoLabel();
  seen->okLabel = dialog->GetOKLabel();
}

}  // namespace

int AnswerMessage::OnInvoked(wxMessageDialog* dialog) const {
  if (m_seen) {
    Record(dialog, m_seen);
  }
  return m_answer;
}

AnswerRichMessage::AnswerRichMessage(int answer, bool checked, SMessageSeen* seen)
    : m_answer(answer), m_checked(checked), m_seen(seen) {}

// The box is recorded as the program set it, before ShowCheckBox puts in the state the program
// will read back.
int AnswerRichMessage::OnInvoked(wxRichMessageDialog* dialog) const {
  if (m_seen) {
    Record(dialog, m_seen);
    m_seen->checkBoxText = dialog->GetCheckBoxText();
    m_seen->checkBoxChecked = dialog->IsCheckBoxChecked();
  }
  // As the user leaves the box when pressing the button.
  dialog->ShowCheckBox(dialog->GetCheckBoxText(), m_checked);
  return m_answer;
}

}  // namespace TamvexTest
