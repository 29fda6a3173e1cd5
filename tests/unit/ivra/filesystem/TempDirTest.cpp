#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ivra/filesystem/TempDir.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

// Points the system's temporary folder at a scratch folder, so that the fixed
// name of the work folder is private to each test.
class TempDirTest : public testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    m_hadTmpdir = old != nullptr;
    if (m_hadTmpdir) {
      m_oldTmpdir = old;
    }
    ::setenv("TMPDIR", m_scratch.Path().c_str(), 1);
  }
  void TearDown() override {
    if (m_hadTmpdir) {
      ::setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  fs::path Expected() const {
    return m_scratch.Path() / (".bank_in_progress-" + std::to_string(::geteuid()));
  }
  fs::path At(const std::string& relative) const { return m_scratch.Path() / relative; }

  TamvexTest::CScratchDir m_scratch;
  bool m_hadTmpdir = false;
  std::string m_oldTmpdir;
};

mode_t ModeOf(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(0, ::lstat(path.c_str(), &info));
  return info.st_mode & 07777;
}

TEST_F(TempDirTest, CreatesAPrivateFolderAndRemovesItAtTheEnd) {
  // A mask that takes the owner's bits must not leave an unusable folder.
  const mode_t oldMask = ::umask(0277);
  auto dir = std::make_unique<CTempDir>();
  ::umask(oldMask);
  ASSERT_TRUE(dir->IsOk());
  EXPECT_EQ(ToWx(Expected()), dir->GetDir());
  EXPECT_TRUE(
      fs::path(dir->GetDir().ToStdString()).filename().string().rfind(".bank_in_progress", 0) == 0);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(Expected())));
  EXPECT_EQ(0700u, ModeOf(Expected()));

  fs::create_directory(Expected() / "sub");
  WriteBytes(Expected() / "sub" / "Program 001.tvxp", "x");
  dir.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(Expected())));
}

// After a crash the same user's leftover is emptied: the next transfer starts
// with an empty private folder, and links in the leftover are not followed.
TEST_F(TempDirTest, EmptiesTheLeftoverOfAnEarlierTransfer) {
  fs::create_directory(At("outside"));
  WriteBytes(At("outside/keep"), "keep");
  fs::create_directories(Expected() / "sub");
  fs::permissions(Expected(), fs::perms::all);
  WriteBytes(Expected() / "Program 004.tvxp", "old");
  WriteBytes(Expected() / ".hidden", "old");
  fs::create_directory_symlink(At("outside"), Expected() / "sub" / "link");

  CTempDir dir;
  ASSERT_TRUE(dir.IsOk());
  EXPECT_TRUE(fs::is_empty(Expected()));
  EXPECT_EQ(0700u, ModeOf(Expected()));
  EXPECT_EQ("keep", ReadBytes(At("outside/keep")));

  // Two in a row: the second one removes what the first one left.
  WriteBytes(Expected() / "Program 009.tvxp", "first");
  CTempDir second;
  ASSERT_TRUE(second.IsOk());
  EXPECT_TRUE(fs::is_empty(Expected()));
}

// Something planted under the folder's name is neither used nor removed.
TEST_F(TempDirTest, PlantedLinkToAFolderIsLeftAlone) {
  fs::create_directory(At("victim"));
  WriteBytes(At("victim/precious"), "precious");
  fs::create_directory_symlink(At("victim"), Expected());
  {
    CTempDir dir;
    EXPECT_FALSE(dir.IsOk());
    EXPECT_FALSE(dir.Remove());
  }
  EXPECT_TRUE(fs::is_symlink(Expected()));
  EXPECT_EQ("precious", ReadBytes(At("victim/precious")));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(At("victim")), fs::directory_iterator()));
}

TEST_F(TempDirTest, PlantedDanglingLinkOrFileIsLeftAlone) {
  fs::create_symlink(At("not-yet"), Expected());
  {
    CTempDir dir;
    EXPECT_FALSE(dir.IsOk());
  }
  EXPECT_TRUE(fs::is_symlink(Expected()));
  EXPECT_FALSE(fs::exists(At("not-yet")));

  fs::remove(Expected());
  WriteBytes(Expected(), "a file");
  {
    CTempDir dir;
    EXPECT_FALSE(dir.IsOk());
  }
  EXPECT_EQ("a file", ReadBytes(Expected()));
}

TEST_F(TempDirTest, FolderOfAnotherUserIsLeftAlone) {
  fs::create_directory(Expected());
  WriteBytes(Expected() / "theirs", "theirs");
  const uid_t other = ::geteuid() + 4242;
  if (::chown(Expected().c_str(), other, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "giving a folder to another user needs root";
  }
  {
    CTempDir dir;
    EXPECT_FALSE(dir.IsOk());
    EXPECT_FALSE(dir.Remove());
  }
  struct stat info;
  ASSERT_EQ(0, ::lstat(Expected().c_str(), &info));
  EXPECT_EQ(other, info.st_uid);
  EXPECT_EQ("theirs", ReadBytes(Expected() / "theirs"));
}

// The base its maker gives takes the place of the system's temporary folder,
// which is left as it was.
TEST_F(TempDirTest, AGivenBaseHoldsTheFolder) {
  fs::create_directory(At("base"));
  const fs::path inBase = At("base") / Expected().filename();
  {
    CTempDir dir(ToWx(At("base")));
    ASSERT_TRUE(dir.IsOk());
    EXPECT_EQ(ToWx(inBase), dir.GetDir());
    EXPECT_EQ(0700u, ModeOf(inBase));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Expected())));
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(inBase)));
  EXPECT_TRUE(fs::is_empty(At("base")));
}

// /proc takes no new folder, not even from root.
TEST_F(TempDirTest, FolderThatCannotBeMadeGivesAnUnusableFolderAndNothingElse) {
  ::setenv("TMPDIR", "/proc", 1);
  CTempDir dir;
  EXPECT_FALSE(dir.IsOk());
  EXPECT_FALSE(dir.Remove());
}

}  // namespace
