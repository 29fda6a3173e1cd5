#include "support/GuiTest.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include "app/App.h"

namespace TamvexTest {

namespace {

// Looks for its window every few milliseconds until it acts or gives up.
class CWhenShown : public wxTimer {
public:
  CWhenShown(const std::function<wxWindow*()>& found, const std::function<void(wxWindow&)>& action,
             std::chrono::milliseconds limit)
      : m_found(found), m_action(action), m_deadline(std::chrono::steady_clock::now() + limit) {
    Start(10);
  }

  void Notify() override {
    wxWindow* window = m_found();
    if (window && window->IsShownOnScreen()) {
      // Stopped first: the action may run a nested event loop of its own.
      Stop();
      m_action(*window);
    } else if (std::chrono::steady_clock::now() >= m_deadline) {
      Stop();
      ADD_FAILURE() << "the window the test waited for did not come";
    }
  }

private:
  std::function<wxWindow*()> m_found;
  std::function<void(wxWindow&)> m_action;
  std::chrono::steady_clock::time_point m_deadline;
};

// Kept until the test ends: a timer must not go from inside its own Notify.
std::vector<std::unique_ptr<CWhenShown>> g_waiting;

}  // namespace

std::string StoreFile() {
  return (TestHome() + "/config/Tamvex Manager.conf").utf8_string();
}

void EndRun() {
  wxGetApp().Ivra::CApplication::OnExit();
}

void NextRun() {
  wxGetApp().Ivra::CApplication::OnInit();
}

void FreshRun() {
  EndRun();
  std::filesystem::remove(StoreFile());
  NextRun();
}

void WhenShown(const std::function<wxWindow*()>& found, const std::function<void(wxWindow&)>& action,
               std::chrono::milliseconds limit) {
  g_waiting.push_back(std::make_unique<CWhenShown>(found, action, limit));
}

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

void GuiTest::TearDown() {
  if (GuiAvailable()) {
    TearDownOnDisplay();
    g_waiting.clear();
  }
}

ChooseFile::ChooseFile(const wxString& path, SChooserSeen* seen, int answer)
    : m_path(path), m_seen(seen), m_answer(answer) {}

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
  const bool taken = RunEventLoopUntil([&] { return dialog->GetPath() == m_path; },
                                       std::chrono::seconds(10));
  EXPECT_TRUE(taken) << "the file chooser did not take " << m_path << " (it reports "
                     << dialog->GetPath() << ")";
  return m_answer;
}

AnswerMessage::AnswerMessage(int answer, SMessageSeen* seen) : m_answer(answer), m_seen(seen) {}

int AnswerMessage::OnInvoked(wxMessageDialog* dialog) const {
  if (m_seen) {
    m_seen->message = dialog->GetMessage();
    m_seen->caption = dialog->GetCaption();
    m_seen->style = dialog->GetMessageDialogStyle();
    m_seen->parent = dialog->GetParent();
  }
  return m_answer;
}

}  // namespace TamvexTest
