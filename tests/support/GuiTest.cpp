#include "support/GuiTest.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace TamvexTest {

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
