#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/ConsoleProgress.h"

namespace {

// What the sink printed, through a memory stream.
class CCapture {
public:
  CCapture() : m_file(open_memstream(&m_buffer, &m_size)) {}
  ~CCapture() {
    // Closed before the buffer is freed, because closing still writes to it.
    std::fclose(m_file);
    std::free(m_buffer);
  }
  std::FILE* File() { return m_file; }
  std::string Text() {
    // The buffer and its size are current only after a flush.
    std::fflush(m_file);
    return std::string(m_buffer, m_size);
  }

private:
  // Declared before m_file: initialised after it, these two would overwrite what open_memstream
  // had stored.
  char* m_buffer = nullptr;
  size_t m_size = 0;
  std::FILE* m_file;
};

// Without a terminal nothing is drawn at all: the run's end is all a script
// or a cron job sees.
TEST(ConsoleProgress, NothingWithoutATerminal) {
  int ready = 0;
  Cli::CConsoleProgress progress(
      nullptr, [] { return 80u; }, [&] { ++ready; });
  progress.SetStatusLabel("Getting bank...");
  progress.OnBusy();
  EXPECT_FALSE(progress.SetProgress(0));
  EXPECT_FALSE(progress.SetProgress(100));
  progress.SetStatusLabel("Bank 1 saved to file b.");
  progress.OnReady();
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(progress.HasEnded());
  EXPECT_FALSE(progress.HasFailed());
  EXPECT_EQ(progress.GetStatus(), "Bank 1 saved to file b.");
}

// One line redrawn in place; a shorter one covers the longer one before it,
// and the run's end closes it with a new line.
TEST(ConsoleProgress, OneLineOnATerminalRedrawnInPlace) {
  CCapture out;
  Cli::CConsoleProgress progress(
      out.File(), [] { return 80u; }, nullptr);
  progress.SetStatusLabel("Sending bank...");
  progress.SetProgressText("Sending bank 2: program 1 of 50");
  progress.SetProgress(0);
  progress.SetProgressText("");
  progress.SetProgress(50);
  progress.OnReady();
  EXPECT_EQ(out.Text(),
            "\rSending bank 2: program 1 of 50 [------------------------------]   0%"
            "\rSending bank... [###############---------------]  50%                "
            "\n");
}

// Whatever the width, the line stays shorter than the terminal, which would
// otherwise wrap it and leave a line per update: the bar narrows first, then
// the lead is cut, then only the figure stays.
TEST(ConsoleProgress, TheLineFitsTheTerminal) {
  const wxString lead = "Backing up bank 3 of 8: program 17 of 50";
  const struct {
    unsigned columns;
    const char* line;
  } cases[] = {
      {120, "Backing up bank 3 of 8: program 17 of 50 [#########---------------------]  30%"},
      {60, "Backing up bank 3 of 8: program 17 of 50 [###--------]  30%"},
      {50, "Backing up bank 3 of 8: prog... [###-------]  30%"},
      {26, "Back... [###-------]  30%"},
      {25, "Bac... [###-------]  30%"},
      {22, " 30%"},
      {10, " 30%"},
      {1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const wxString line = Cli::CConsoleProgress::FitLine(lead, 30, c.columns);
    EXPECT_EQ(std::string(line.utf8_str()), c.line);
    EXPECT_LT(line.length(), std::max(c.columns, 1u));
  }
  // The width is asked at each update: a window made narrower gets a
  // narrower line at once.
  CCapture out;
  unsigned columns = 120;
  Cli::CConsoleProgress progress(
      out.File(), [&] { return columns; }, nullptr);
  progress.SetStatusLabel(lead);
  progress.SetProgress(30);
  columns = 26;
  progress.SetProgress(30);
  const std::string text = out.Text();
  EXPECT_NE(text.find("\rBack... [###-------]  30%"), std::string::npos) << text;
}

TEST(ConsoleProgress, ACancelRequestIsAnsweredOnceAndAFailureKept) {
  Cli::CConsoleProgress progress(nullptr, nullptr, nullptr);
  EXPECT_FALSE(progress.SetProgress(1));
  progress.RequestCancel();
  EXPECT_TRUE(progress.SetProgress(3));
  EXPECT_FALSE(progress.SetProgress(5));
  EXPECT_TRUE(progress.WasCancelled());

  progress.ShowDialog("Get Bank", "Get Bank failed: No reply from drum", IProgress::kDlgError);
  EXPECT_TRUE(progress.HasFailed());
  EXPECT_EQ(progress.GetFailure(), "Get Bank failed: No reply from drum");
}

}  // namespace
