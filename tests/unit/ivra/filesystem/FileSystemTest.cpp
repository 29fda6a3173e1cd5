#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "ivra/filesystem/FileSystem.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using namespace Ivra::FileSystem;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

class FileSystemTest : public testing::Test {
protected:
  fs::path At(const std::string& relative) const { return m_scratch.Path() / relative; }
  wxString WxAt(const std::string& relative) const { return ToWx(At(relative)); }

  TamvexTest::CScratchDir m_scratch;
};

std::set<std::string> Strings(const wxArrayString& list) {
  std::set<std::string> out;
  for (const wxString& s : list) {
    out.insert(s.ToStdString());
  }
  return out;
}

TEST_F(FileSystemTest, DirExistsWithAndWithoutTrailingSeparator) {
  fs::create_directory(At("dir"));
  WriteBytes(At("file"), "x");
  EXPECT_FALSE(Fix_DoesDirExist(wxEmptyString));
  EXPECT_TRUE(Fix_DoesDirExist(WxAt("dir")));
  EXPECT_TRUE(Fix_DoesDirExist(WxAt("dir") + "/"));
  EXPECT_FALSE(Fix_DoesDirExist(WxAt("file")));
  EXPECT_FALSE(Fix_DoesDirExist(WxAt("missing")));
  EXPECT_TRUE(Fix_DoesFileExist(WxAt("file")));
  EXPECT_FALSE(Fix_DoesFileExist(WxAt("dir")));
  EXPECT_FALSE(Fix_DoesFileExist(WxAt("missing")));
}

TEST_F(FileSystemTest, CreateDirMakesTheMissingParents) {
  EXPECT_TRUE(Fix_CreateDir(WxAt("x/y/z")));
  EXPECT_TRUE(fs::is_directory(At("x/y/z")));
  // Already there.
  EXPECT_TRUE(Fix_CreateDir(WxAt("x/y/z/")));
  // A file in the way.
  WriteBytes(At("file"), "x");
  EXPECT_FALSE(Fix_CreateDir(WxAt("file/sub")));
}

TEST_F(FileSystemTest, CreateDirNeverMakesAFolderDirectlyBelowTheRoot) {
  const std::string top = "/" + m_scratch.Path().filename().string();
  ASSERT_FALSE(fs::exists(top));
  EXPECT_FALSE(Fix_CreateDir(ToWx(top + "/b")));
  EXPECT_FALSE(fs::exists(top));
}

TEST_F(FileSystemTest, RemoveDirRecursiveRemovesEverythingHiddenIncluded) {
  fs::create_directories(At("tree/sub/deeper"));
  WriteBytes(At("tree/sub/deeper/file.txt"), "x");
  WriteBytes(At("tree/.hidden"), "x");
  fs::create_directory(At("tree/.hiddendir"));
  EXPECT_TRUE(Fix_RemoveDirRecursive(WxAt("tree")));
  EXPECT_FALSE(fs::exists(At("tree")));
  // Nothing there is nothing to do.
  EXPECT_TRUE(Fix_RemoveDirRecursive(WxAt("tree")));
}

TEST_F(FileSystemTest, RemoveDirRecursiveRefusesVeryShortPaths) {
  EXPECT_FALSE(Fix_RemoveDirRecursive("/a"));
  EXPECT_FALSE(Fix_RemoveDirRecursive("/"));
  fs::create_directory(At("abc"));
  const fs::path before = fs::current_path();
  fs::current_path(m_scratch.Path());
  EXPECT_FALSE(Fix_RemoveDirRecursive("abc"));
  fs::current_path(before);
  EXPECT_TRUE(fs::is_directory(At("abc")));
}

// Links inside the folder go as links; what they point to stays.
TEST_F(FileSystemTest, RemoveDirRecursiveNeverFollowsALink) {
  fs::create_directories(At("outside/inner"));
  WriteBytes(At("outside/keep"), "keep");
  WriteBytes(At("outside/inner/keep2"), "keep2");
  fs::create_directories(At("tree/sub"));
  fs::create_directory_symlink(At("outside"), At("tree/dirlink"));
  fs::create_directory_symlink(At("outside"), At("tree/sub/dirlink2"));
  fs::create_symlink(At("outside/keep"), At("tree/filelink"));
  fs::create_symlink(At("nowhere"), At("tree/dangling"));

  EXPECT_TRUE(Fix_RemoveDirRecursive(WxAt("tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("tree"))));
  EXPECT_EQ("keep", ReadBytes(At("outside/keep")));
  EXPECT_EQ("keep2", ReadBytes(At("outside/inner/keep2")));
}

TEST_F(FileSystemTest, RemoveDirRecursiveRefusesALinkAsTheFolder) {
  fs::create_directory(At("outside"));
  WriteBytes(At("outside/keep"), "keep");
  fs::create_directory_symlink(At("outside"), At("link"));
  EXPECT_FALSE(Fix_RemoveDirRecursive(WxAt("link")));
  EXPECT_FALSE(Fix_RemoveDirRecursive(WxAt("link") + "/"));
  EXPECT_TRUE(fs::is_symlink(At("link")));
  EXPECT_EQ("keep", ReadBytes(At("outside/keep")));
}

TEST_F(FileSystemTest, GetAllDirsAndFilesListsHiddenEntriesAndLinksAsFiles) {
  fs::create_directories(At("root/a/b"));
  fs::create_directory(At("root/.h"));
  WriteBytes(At("root/a/b/f.txt"), "x");
  WriteBytes(At("root/.hidden"), "x");
  fs::create_directory(At("outside"));
  WriteBytes(At("outside/not-listed"), "x");
  fs::create_directory_symlink(At("outside"), At("root/link"));

  wxArrayString dirs;
  wxArrayString files;
  Fix_GetAllDirsAndFiles(WxAt("root"), dirs, files);
  const std::string root = At("root").string();
  EXPECT_EQ((std::set<std::string>{root + "/a", root + "/a/b", root + "/.h"}), Strings(dirs));
  EXPECT_EQ((std::set<std::string>{root + "/a/b/f.txt", root + "/.hidden", root + "/link"}),
            Strings(files));

  // A missing root adds nothing.
  Fix_GetAllDirsAndFiles(WxAt("missing"), dirs, files);
  EXPECT_EQ(3u, dirs.size());
  EXPECT_EQ(3u, files.size());
}

TEST_F(FileSystemTest, FileTimesRoundTripToTheSecond) {
  WriteBytes(At("f"), "x");
  const wxDateTime t(7, wxDateTime::Mar, 2023, 10, 15, 37);
  ASSERT_TRUE(Fix_SetFileTimes(WxAt("f"), &t, &t, &t));
  wxDateTime access;
  wxDateTime modification;
  ASSERT_TRUE(Fix_GetFileTimes(WxAt("f"), &access, &modification, nullptr));
  EXPECT_EQ(t, modification);
  EXPECT_EQ(t, access);
  EXPECT_EQ(t, Fix_GetModificationTime(WxAt("f")));

  EXPECT_FALSE(Fix_GetFileTimes(WxAt("missing"), nullptr, &modification, nullptr));
  EXPECT_FALSE(Fix_SetFileTimes(WxAt("missing"), &t, &t, nullptr));
  EXPECT_FALSE(Fix_GetModificationTime(WxAt("missing")).IsValid());
}

TEST_F(FileSystemTest, RenameReplacesTheTargetAndRemoveDeletes) {
  WriteBytes(At("from"), "new");
  WriteBytes(At("to"), "old");
  EXPECT_TRUE(Fix_RenameFile(WxAt("from"), WxAt("to")));
  EXPECT_EQ("new", ReadBytes(At("to")));
  EXPECT_FALSE(fs::exists(At("from")));
  EXPECT_FALSE(Fix_RenameFile(WxAt("from"), WxAt("to")));

  EXPECT_TRUE(Fix_RemoveFile(WxAt("to")));
  EXPECT_FALSE(fs::exists(At("to")));
  EXPECT_FALSE(Fix_RemoveFile(WxAt("to")));

  fs::create_directory(At("empty"));
  fs::create_directory(At("full"));
  WriteBytes(At("full/f"), "x");
  EXPECT_TRUE(Fix_RemoveDir(WxAt("empty")));
  EXPECT_FALSE(Fix_RemoveDir(WxAt("full")));
  EXPECT_TRUE(fs::exists(At("full/f")));
}

TEST(CompareStringLength, SortsLongerStringsFirst) {
  EXPECT_EQ(2, CompareStringLength("ab", "abcd"));
  EXPECT_EQ(-2, CompareStringLength("abcd", "ab"));
  EXPECT_EQ(0, CompareStringLength("ab", "cd"));
  wxArrayString dirs;
  dirs.Add("/t/a");
  dirs.Add("/t/a/b/c");
  dirs.Add("/t/a/b");
  dirs.Sort(CompareStringLength);
  EXPECT_EQ("/t/a/b/c", dirs[0]);
  EXPECT_EQ("/t/a/b", dirs[1]);
  EXPECT_EQ("/t/a", dirs[2]);
}

}  // namespace
