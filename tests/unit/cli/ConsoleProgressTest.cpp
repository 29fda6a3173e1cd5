/*
 * Checks what the console progress sink prints and remembers, by running it on a stream kept in
 * memory. CCapture owns that stream and its buffer, each test calls the sink by hand, and Text
 * gives the exact characters printed. The flag after the stream chooses between plain lines and a
 * terminal's bar.
 */
#include <gtest/gtest.h>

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

TEST(ConsoleProgress, PlainLinesWhenTheOutputIsNoTerminal) {
  CCapture out;
  int ready = 0;
  Cli::CConsoleProgress progress(out.File(), false, [&] { ++ready; });
  progress.SetStatusLabel("Getting bank...");
  progress.OnBusy();
  EXPECT_FALSE(progress.SetProgress(0));
  EXPECT_FALSE(progress.SetProgress(49));
  EXPECT_FALSE(progress.SetProgress(100));
  progress.SetStatusLabel("Bank 1 saved to file b.");
  progress.OnReady();
  EXPECT_EQ(out.Text(), "Getting bank... 0%\nGetting bank... 49%\nGetting bank... 100%\n");
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(progress.HasEnded());
  EXPECT_FALSE(progress.HasFailed());
  EXPECT_EQ(progress.GetStatus(), "Bank 1 saved to file b.");
}

TEST(ConsoleProgress, ABarOnATerminalEndedByANewLine) {
  CCapture out;
  Cli::CConsoleProgress progress(out.File(), true, nullptr);
  progress.SetStatusLabel("Sending bank...");
  progress.SetProgress(0);
  progress.SetProgress(50);
  progress.OnReady();
  // The bar has 30 cells, so 50 percent fills 15.
  EXPECT_EQ(out.Text(),
            "\rSending bank... [------------------------------]   0%"
            "\rSending bank... [###############---------------]  50%\n");
}

TEST(ConsoleProgress, ACancelRequestIsAnsweredOnceAndAFailureKept) {
  CCapture out;
  Cli::CConsoleProgress progress(out.File(), false, nullptr);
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
