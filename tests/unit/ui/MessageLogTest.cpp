// The message log: every text of the session with its time, and the file
// that keeps the last lines of all sessions.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "ui/MessageLog.h"

namespace {

using TamvexTest::ToWx;

// A file that cannot be opened gives no lines, so a log that was never written shows up as a
// failed comparison.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// One fixed day, so the expected lines can spell out the whole date, 2024-05-17.
wxDateTime At(int hour, int minute, int second) {
  return wxDateTime(17, wxDateTime::May, 2024, hour, minute, second);
}

TEST(MessageLog, EachTextIsOneLineWithItsTimeInTheSessionAndTheFile) {
  TamvexTest::CScratchDir scratch;
  // The test makes neither "state" nor "Tamvex Manager": the log has to create both before its
  // first line can be stored.
  const auto file = scratch.Path() / "state" / "Tamvex Manager" / "messages.log";
  CMessageLog log(ToWx(file));
  std::vector<wxString> seen;
  log.SetListener([&](const CMessageLog::SEntry& entry) {
    seen.push_back(CMessageLog::FormatForWindow(entry));
  });
  log.Add("Handshaking...", At(21, 3, 4));
  // The line break must become a space, or this one entry would take two lines in the file.
  log.Add("Get Bank failed:\nNo reply from drum", At(21, 3, 9));

  ASSERT_EQ(log.GetEntries().size(), 2u);
  EXPECT_EQ(log.GetEntries()[1].text, "Get Bank failed: No reply from drum");
  // The window's form has the time alone; the file's below adds the date, since its lines outlive
  // the session.
  EXPECT_EQ(seen, (std::vector<wxString>{"21:03:04  Handshaking...",
                                         "21:03:09  Get Bank failed: No reply from drum"}));
  EXPECT_EQ(FileLines(file),
            (std::vector<std::string>{"2024-05-17 21:03:04  Handshaking...",
                                      "2024-05-17 21:03:09  Get Bank failed: No reply from drum"}));
  // The folder the log made is the user's alone.
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(MessageLog, TheFileKeepsTheLastLinesOfEverySessionTheWindowOnlyThisOnes) {
  TamvexTest::CScratchDir scratch;
  const auto file = scratch.Path() / "messages.log";
  {
    CMessageLog earlier(ToWx(file));
    // Leaves room for two more lines, so the five added by the second log run over the limit by
    // three.
    for (size_t i = 0; i < CMessageLog::kFileLines - 2; ++i) {
      earlier.Add(wxString::Format("earlier %zu", i), At(20, 0, 0));
    }
  }
  CMessageLog log(ToWx(file));
  for (int i = 0; i < 5; ++i) {
    log.Add(wxString::Format("now %d", i), At(21, 0, i));
  }
  EXPECT_EQ(log.GetEntries().size(), 5u);
  const std::vector<std::string> lines = FileLines(file);
  // Stops here on a wrong count, as the indexing below relies on it.
  ASSERT_EQ(lines.size(), CMessageLog::kFileLines);
  // The three oldest went.
  EXPECT_EQ(lines.front(), "2024-05-17 20:00:00  earlier 3");
  // The last five lines are "now 0" to "now 4", so the sixth from the end is the earlier session's
  // last. Its number, 997, holds for a kFileLines of 1000 and has to change with it.
  EXPECT_EQ(lines[lines.size() - 6], "2024-05-17 20:00:00  earlier 997");
  EXPECT_EQ(lines.back(), "2024-05-17 21:00:04  now 4");
  // The rewrite leaves nothing beside the file.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
    ++entries;
  }
  // A temporary file left by the rewrite would count as a second entry.
  EXPECT_EQ(entries, 1u);
}

TEST(MessageLog, ALogThatCannotBeWrittenStillKeepsTheSession) {
  TamvexTest::CScratchDir scratch;
  // A file where the folder should be.
  TamvexTest::WriteBytes(scratch.Path() / "state", "not a folder");
  CMessageLog log(ToWx(scratch.Path() / "state" / "messages.log"));
  log.Add("Ready to roll");
  log.Add("Bank 1 saved to file b.");
  EXPECT_EQ(log.GetEntries().size(), 2u);
  EXPECT_EQ(TamvexTest::ReadBytes(scratch.Path() / "state"), "not a folder");

  // Braces, because parentheses would make this the declaration of a function. An empty file name
  // must not keep the log from holding its entries.
  CMessageLog none{wxString()};
  none.Add("Ready to roll");
  EXPECT_EQ(none.GetEntries().size(), 1u);
}

// Something that is no regular file where the log should be (a FIFO,
// which blocks an open that waits for its other end) is left alone at once;
// the session's lines are still kept.
TEST(MessageLog, ALogThatIsNoRegularFileIsLeftAloneWithoutWaiting) {
  TamvexTest::CScratchDir scratch;
  const std::filesystem::path file = scratch.Path() / "messages.log";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  CMessageLog log(ToWx(file));
  auto added = std::async(std::launch::async, [&] {
    log.Add("Ready to roll");
    log.Add("Bank 1 saved to file b.");
  });
  if (added.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the log waits for the other end of the FIFO";
    // Its other ends, so that the log's thread can finish.
    ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
    const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
    added.wait();
    ::close(reader);
  }
  EXPECT_EQ(log.GetEntries().size(), 2u);
  struct stat info;
  ASSERT_EQ(::lstat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(MessageLog, TheApplicationsFileIsInTheStateFolder) {
  const char* old = std::getenv("XDG_STATE_HOME");
  // Copied before setenv, which may invalidate the pointer; afterwards old only tells a variable
  // that was set from one that was not.
  const std::string saved = old ? old : "";
  ::setenv("XDG_STATE_HOME", "/data/state", 1);
  // EXPECT rather than ASSERT, so that a failure still reaches the code that restores the
  // environment for the other tests.
  EXPECT_EQ(CMessageLog::GetDefaultFile("Tamvex Manager"),
            "/data/state/Tamvex Manager/messages.log");
  if (old) {
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
