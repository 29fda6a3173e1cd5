#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/TempDir.h"
#include "support/Environment.h"
#include "support/ScratchDir.h"
#include "support/TreeWalk.h"

namespace fs = std::filesystem;
using TamvexTest::CEnvironment;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

mode_t ModeOf(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(0, ::lstat(path.c_str(), &info));
  return info.st_mode & 07777;
}

// The id of a process that has ended: a child that was started and waited for.
pid_t GoneProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

std::string WorkFolderName(pid_t pid, const std::string& random = "AbC123") {
  return std::string(CTempDir::kPrefix) + std::to_string(pid) + "-" + random;
}

class TempDirTest : public testing::Test {
protected:
  fs::path At(const std::string& relative) const { return m_scratch.Path() / relative; }
  fs::path Base() const { return At("base"); }
  // The work folders in the base.
  std::vector<fs::path> WorkFolders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(Base())) {
      if (entry.path().filename().string().rfind(CTempDir::kPrefix, 0) == 0) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  void SetUp() override { fs::create_directory(Base()); }

  TamvexTest::CScratchDir m_scratch;
};

TEST_F(TempDirTest, AFreshPrivateFolderPerTransferRemovedAtTheEnd) {
  // A mask that takes the owner's bits must not leave an unusable folder.
  const mode_t oldMask = ::umask(0277);
  auto first = std::make_unique<CTempDir>(ToWx(Base()));
  ::umask(oldMask);
  ASSERT_TRUE(first->IsOk()) << first->GetErrorString();
  EXPECT_EQ("Success", first->GetErrorString());
  const fs::path path = first->GetDir().ToStdString();
  EXPECT_EQ(Base(), path.parent_path());
  EXPECT_EQ(0u, path.filename().string().rfind(
                    std::string(CTempDir::kPrefix) + std::to_string(::getpid()) + "-", 0));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(path)));
  EXPECT_EQ(0700u, ModeOf(path));

  // A second one at the same time is a folder of its own.
  CTempDir second(ToWx(Base()));
  ASSERT_TRUE(second.IsOk());
  EXPECT_NE(first->GetDir(), second.GetDir());

  fs::create_directory(path / "sub");
  WriteBytes(path / "sub" / "Program 001.tvxp", "x");
  first.reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_EQ(1u, WorkFolders().size());
}

// Whatever lies under the names a transfer used to use, or under names of
// the present form, is neither used, nor removed, nor in the way.
TEST_F(TempDirTest, NothingPlantedInTheBaseBlocksOrIsTouched) {
  fs::create_directory(At("victim"));
  WriteBytes(At("victim/precious"), "precious");
  const std::string uid = std::to_string(::geteuid());
  const std::string pid = std::to_string(::getpid());
  fs::create_directory_symlink(At("victim"), Base() / (".bank_in_progress-" + uid));
  fs::create_symlink(At("not-yet"), Base() / (".bank_in_progress-" + pid + "-Linked"));
  WriteBytes(Base() / WorkFolderName(GoneProcess(), "AFile1"), "a file");
  ASSERT_EQ(0, ::mkfifo((Base() / WorkFolderName(GoneProcess(), "Fifo01")).c_str(), 0600));
  fs::create_directory_symlink(At("victim"), Base() / WorkFolderName(GoneProcess(), "Link01"));
  const auto before = TamvexTest::ListTree(Base());
  ASSERT_TRUE(before.has_value());

  CTempDir dir(ToWx(Base()));
  ASSERT_TRUE(dir.IsOk()) << dir.GetErrorString();
  EXPECT_TRUE(fs::is_empty(dir.GetDir().ToStdString()));
  EXPECT_TRUE(dir.Remove());
  const auto after = TamvexTest::ListTree(Base());
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(before->size(), after->size());
  EXPECT_EQ("precious", ReadBytes(At("victim/precious")));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(At("victim")), fs::directory_iterator()));
  EXPECT_FALSE(fs::exists(At("not-yet")));
}

TEST_F(TempDirTest, TheLeftoverOfACrashedRunGoesAtTheNextStart) {
  fs::create_directory(At("outside"));
  WriteBytes(At("outside/keep"), "keep");
  // A crashed run's folder, with a tree deeper than any path and a link out.
  const std::string crashed = WorkFolderName(GoneProcess());
  ASSERT_TRUE(TamvexTest::MakeDeepTree(Base(), crashed));
  fs::create_directory_symlink(At("outside"), Base() / crashed / "out");
  // The folder of a run that is still going: this process holds its lock,
  // though its name says its process is gone.
  const std::string locked = WorkFolderName(GoneProcess(), "Locked");
  fs::create_directory(Base() / locked);
  const Ivra::FileSystem::CFileDescriptor lock(
      ::open((Base() / locked).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(0, ::flock(lock.Get(), LOCK_EX | LOCK_NB));
  // A folder whose process still runs, though it holds no lock.
  const std::string running = WorkFolderName(1, "Runnin");
  fs::create_directory(Base() / running);
  // Other names are someone else's.
  const std::string other = std::string(CTempDir::kPrefix) + "notes";
  fs::create_directory(Base() / other);

  CTempDir dir(ToWx(Base()));
  ASSERT_TRUE(dir.IsOk());
  EXPECT_FALSE(fs::exists(fs::symlink_status(Base() / crashed)));
  EXPECT_TRUE(fs::exists(Base() / locked));
  EXPECT_TRUE(fs::exists(Base() / running));
  EXPECT_TRUE(fs::exists(Base() / other));
  EXPECT_EQ("keep", ReadBytes(At("outside/keep")));
}

TEST_F(TempDirTest, ALeftoverOfAnotherUserIsLeftAlone) {
  const fs::path theirs = Base() / WorkFolderName(GoneProcess());
  fs::create_directory(theirs);
  WriteBytes(theirs / "theirs", "theirs");
  const uid_t other = ::geteuid() + 4242;
  if (::chown(theirs.c_str(), other, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "giving a folder to another user needs root";
  }
  CTempDir dir(ToWx(Base()));
  EXPECT_TRUE(dir.IsOk());
  struct stat info;
  ASSERT_EQ(0, ::lstat(theirs.c_str(), &info));
  EXPECT_EQ(other, info.st_uid);
  EXPECT_EQ("theirs", ReadBytes(theirs / "theirs"));
}

// A work folder holding a tree deeper than PATH_MAX still goes whole.
TEST_F(TempDirTest, RemovesAFolderOfAnyDepth) {
  CTempDir dir(ToWx(Base()));
  ASSERT_TRUE(dir.IsOk());
  ASSERT_TRUE(TamvexTest::MakeDeepTree(dir.GetDir().ToStdString(), "sub"));
  EXPECT_TRUE(dir.Remove());
  EXPECT_TRUE(WorkFolders().empty());
  EXPECT_FALSE(dir.IsOk());
  EXPECT_FALSE(dir.Remove());
}

TEST_F(TempDirTest, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  const struct {
    const char* name;
    fs::path base;
    std::string text;
  } cases[] = {
      {"missing base", At("missing"), "No such file or folder"},
      {"a file as base", At("file"), "Not a folder"},
  };
  WriteBytes(At("file"), "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempDir dir(ToWx(c.base));
    EXPECT_FALSE(dir.IsOk());
    EXPECT_EQ("", dir.GetDir());
    EXPECT_EQ("Unable to create temp dir in " + c.base.string() + ": " + c.text,
              dir.GetErrorString());
    EXPECT_FALSE(dir.Remove());
  }
}

// The runtime folder when it is this user's private one, else the system's
// temporary folder.
TEST_F(TempDirTest, DefaultBase) {
  fs::create_directory(At("run"));
  fs::permissions(At("run"), fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(At("open"));
  fs::permissions(At("open"), fs::perms::all, fs::perm_options::replace);
  fs::create_directory(At("tmp"));
  const CEnvironment tmpdir("TMPDIR", At("tmp").c_str());
  const struct {
    const char* name;
    std::optional<std::string> runtime;
    fs::path base;
  } cases[] = {
      {"private runtime folder", At("run").string(), At("run")},
      {"no runtime folder", std::nullopt, At("tmp")},
      {"runtime folder open to others", At("open").string(), At("tmp")},
      {"runtime folder missing", At("gone").string(), At("tmp")},
      {"relative runtime folder", std::string("run"), At("tmp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CEnvironment runtime("XDG_RUNTIME_DIR", c.runtime ? c.runtime->c_str() : nullptr);
    EXPECT_EQ(c.base, fs::path(CTempDir::GetDefaultBase().ToStdString()));
    CTempDir dir;
    ASSERT_TRUE(dir.IsOk());
    EXPECT_EQ(c.base, fs::path(dir.GetDir().ToStdString()).parent_path());
  }
}

}  // namespace
