// Replacing a file's content in one step, and the private folders of the
// user's state and runtime files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/utils.h>

#include "ivra/filesystem/AtomicWrite.h"
#include "ivra/filesystem/UserFolders.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"

namespace {

using Ivra::FileSystem::MakePrivateFolder;
using Ivra::FileSystem::WriteFileAtomically;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

// The order is whatever the system gives, which does no harm while one name is expected. Hidden
// entries are listed too, so a temporary file left beside the target would show as a second name.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Uses lstat, so a link is described itself and not its target. The struct starts zeroed, so a
// failed call returns zeros after the reported failure.
struct stat Stat(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(AtomicWrite, NewFileGetsTheModeAndNothingElseIsLeftBeside) {
  TamvexTest::CScratchDir scratch;
  const auto file = scratch.Path() / "settings.conf";
  ASSERT_TRUE(WriteFileAtomically(ToWx(file), "a=1\n", 0600));
  EXPECT_EQ(ReadBytes(file), "a=1\n");
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(Stat(file).st_mode & 07777, 0600u);
  EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"settings.conf"});
}

TEST(AtomicWrite, ReplacingPutsANewFileInPlaceAndKeepsTheOldMode) {
  TamvexTest::CScratchDir scratch;
  const auto file = scratch.Path() / "settings.conf";
  // Being longer, the old text would leave a tail if the file were overwritten in place. The mode
  // 0640 set next differs from the 0600 passed to the write, so the final mode tells which of the
  // two won.
  WriteBytes(file, "old content, longer than the new\n");
  ::chmod(file.c_str(), 0640);
  const ino_t before = Stat(file).st_ino;
  ASSERT_TRUE(WriteFileAtomically(ToWx(file), "new\n", 0600));
  EXPECT_EQ(ReadBytes(file), "new\n");
  // A reader holding the old file still has the old content whole: the new
  // one is another file, renamed over it.
  EXPECT_NE(Stat(file).st_ino, before);
  EXPECT_EQ(Stat(file).st_mode & 07777, 0640u);
  EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"settings.conf"});
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileAsItWas) {
  TamvexTest::CScratchDir scratch;
  const auto file = scratch.Path() / "settings.conf";
  WriteBytes(file, "old\n");
  int error = 0;
  {
    // As on a full disk.
    const TamvexTest::CFileSizeLimit limit(8);
    EXPECT_FALSE(WriteFileAtomically(ToWx(file), std::string(64, 'x'), 0600, &error));
  }
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(ReadBytes(file), "old\n");
  // The failed attempt has to clear away its own temporary file as well.
  EXPECT_EQ(Names(scratch.Path()), std::vector<std::string>{"settings.conf"});

  // A folder in the way is not replaced.
  std::filesystem::create_directory(scratch.Path() / "folder");
  // The error variable still holds EFBIG from above, so EISDIR also shows that a failure sets it
  // anew.
  EXPECT_FALSE(WriteFileAtomically(ToWx(scratch.Path() / "folder"), "x", 0600, &error));
  EXPECT_EQ(error, EISDIR);
  // Nor is a file made where its folder is missing.
  EXPECT_FALSE(WriteFileAtomically(ToWx(scratch.Path() / "missing" / "file"), "x", 0600, &error));
  EXPECT_EQ(error, ENOENT);
}

TEST(PrivateFolder, MadeWithItsParentsForTheUserAlone) {
  TamvexTest::CScratchDir scratch;
  // Neither level exists yet, so the mode of the parent can be checked along with that of the
  // folder.
  const auto folder = scratch.Path() / "state" / "Tamvex Manager";
  ASSERT_TRUE(MakePrivateFolder(ToWx(folder)));
  EXPECT_EQ(Stat(folder).st_mode & 07777, 0700u);
  EXPECT_EQ(Stat(scratch.Path() / "state").st_mode & 07777, 0700u);
  // Once made, it is taken as it is.
  EXPECT_TRUE(MakePrivateFolder(ToWx(folder)));
}

TEST(PrivateFolder, OneOpenToOthersOrNotAFolderIsRefused) {
  TamvexTest::CScratchDir scratch;
  // Each case puts something at the given path and names the expected error: EPERM for a real
  // folder with too wide a mode, ENOTDIR for anything that is not itself a folder.
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    int error;
  } cases[] = {
      {"open to the group",
       [](const std::filesystem::path& p) {
         std::filesystem::create_directory(p);
         ::chmod(p.c_str(), 0750);
       },
       EPERM},
      {"open to everyone",
       [](const std::filesystem::path& p) {
         std::filesystem::create_directory(p);
         ::chmod(p.c_str(), 01777);
       },
       EPERM},
      {"a link to a private folder",
       [&](const std::filesystem::path& p) {
         // The target has mode 0700 and would pass on its own, so the refusal can only come from
         // the link.
         std::filesystem::create_directory(scratch.Path() / "elsewhere");
         ::chmod((scratch.Path() / "elsewhere").c_str(), 0700);
         std::filesystem::create_directory_symlink(scratch.Path() / "elsewhere", p);
       },
       ENOTDIR},
      {"a file", [](const std::filesystem::path& p) { TamvexTest::WriteBytes(p, "x"); }, ENOTDIR},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an unused name, since what the earlier ones made stays in the scratch
    // folder.
    const auto folder = scratch.Path() / ("case" + std::to_string(n++));
    c.make(folder);
    int error = 0;
    EXPECT_FALSE(MakePrivateFolder(ToWx(folder), &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(UserFolders, StateFolderFollowsXdgStateHomeOrHome) {
  const char* old = std::getenv("XDG_STATE_HOME");
  // Copied because the calls to setenv below may invalidate the pointer. Afterwards the pointer
  // serves only to tell whether the variable was set at all.
  const std::string saved = old ? old : "";
  ::setenv("XDG_STATE_HOME", "/data/state", 1);
  EXPECT_EQ(Ivra::FileSystem::GetUserStateDir(), "/data/state");
  // Relative values are to be ignored, as the XDG rules say.
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(Ivra::FileSystem::GetUserStateDir(), wxGetHomeDir() + "/.local/state");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(Ivra::FileSystem::GetUserStateDir(), wxGetHomeDir() + "/.local/state");
  // If the variable was not set before, the unsetenv above has already restored that state.
  if (old) {
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  }
}

}  // namespace
