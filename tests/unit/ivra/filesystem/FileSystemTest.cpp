/*
 * Runs the file system helpers on real files, folders and links in a scratch folder made anew for
 * each fixture test. Paths go in as wxString, and the outcome is mostly checked through
 * std::filesystem or by reading files back, so a helper's own return value is not the only
 * evidence. The removal tests place links to a folder outside the tree and check that its contents
 * survive. The tests at the end need no scratch folder: they pin the sort order by length, the
 * error texts and the escaping of names for display.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/PrintableName.h"
#include "support/ScratchDir.h"
#include "support/TreeWalk.h"

namespace fs = std::filesystem;
using namespace Ivra::FileSystem;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

// At and WxAt name the same place, one for std::filesystem and one for the code under test.
// Joining "/" to WxAt's result is how tests get a path with a trailing separator.
class FileSystemTest : public testing::Test {
protected:
  fs::path At(const std::string& relative) const { return m_scratch.Path() / relative; }
  wxString WxAt(const std::string& relative) const { return ToWx(At(relative)); }

  TamvexTest::CScratchDir m_scratch;
};

// A set makes comparisons independent of the listing order. It also hides duplicates, so the
// arrays' own sizes are checked where the count matters.
std::set<std::string> Strings(const wxArrayString& list) {
  std::set<std::string> out;
  for (const wxString& s : list) {
    out.insert(s.ToStdString());
  }
  return out;
}

// Both checks ask for the kind of entry and not just for its presence: a file is no folder, and a
// folder is no file.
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
  // Borrows the unusual name of the scratch folder, so that nothing called that should exist below
  // the root. The ASSERT makes sure, or the last check would prove nothing.
  const std::string top = "/" + m_scratch.Path().filename().string();
  ASSERT_FALSE(fs::exists(top));
  // Making the b folder would need its parent directly below the root first, so the whole request
  // is refused, even for a user allowed to write there.
  EXPECT_FALSE(Fix_CreateDir(ToWx(top + "/b")));
  EXPECT_FALSE(fs::exists(top));
}

// XDG's folders: every one made is the user's alone; one there already, or
// reached through a link, stays as it is.
TEST_F(FileSystemTest, CreatePrivateDirMakesEachMissingFolderForTheOwnerAlone) {
  fs::create_directory(At("shared"));
  // Set separately because the umask would trim the mode at creation. With everything open here,
  // any tightening by CreatePrivateDir would be seen.
  fs::permissions(At("shared"), fs::perms::all, fs::perm_options::replace);
  fs::create_directory_symlink(At("shared"), At("link"));
  int error = -1;
  // The path leads through the link, so the new folders appear as shared/a and shared/a/b.
  EXPECT_TRUE(CreatePrivateDir(WxAt("link/a/b/"), &error));
  for (const char* made : {"shared/a", "shared/a/b"}) {
    EXPECT_EQ(fs::status(At(made)).permissions(), fs::perms::owner_all) << made;
  }
  EXPECT_EQ(fs::status(At("shared")).permissions(), fs::perms::all);
  EXPECT_TRUE(CreatePrivateDir(WxAt("shared/a/b")));

  WriteBytes(At("file"), "x");
  const struct {
    // One path ends at a regular file, the other has it as a parent; both give ENOTDIR.
    const char* path;
    int error;
  } refused[] = {{"file", ENOTDIR}, {"file/sub", ENOTDIR}};
  for (const auto& r : refused) {
    error = 0;
    EXPECT_FALSE(CreatePrivateDir(WxAt(r.path), &error)) << r.path;
    EXPECT_EQ(error, r.error) << r.path;
  }
  // A path that is relative or empty is refused too; which error goes with it is left open here.
  EXPECT_FALSE(CreatePrivateDir("relative/path", &error));
  EXPECT_FALSE(CreatePrivateDir(wxString(), &error));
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
  // The name "abc" has to lead to a real folder for its refusal to mean anything, so the current
  // folder is moved there for one call. It is restored before the scratch folder is removed, and
  // the EXPECT in between does not leave the test early.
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
  // Links to a folder at two depths, a link to a file and one to nothing: following any of the
  // first three could reach the files in outside.
  fs::create_directory_symlink(At("outside"), At("tree/dirlink"));
  fs::create_directory_symlink(At("outside"), At("tree/sub/dirlink2"));
  fs::create_symlink(At("outside/keep"), At("tree/filelink"));
  fs::create_symlink(At("nowhere"), At("tree/dangling"));

  EXPECT_TRUE(Fix_RemoveDirRecursive(WxAt("tree")));
  // symlink_status does not follow links, so even a dangling link left under this name would count
  // as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("tree"))));
  EXPECT_EQ("keep", ReadBytes(At("outside/keep")));
  EXPECT_EQ("keep2", ReadBytes(At("outside/inner/keep2")));
}

// Deeper than any path the system takes, with wide folders on the way: every
// step works from a folder descriptor.
TEST_F(FileSystemTest, RemoveDirRecursiveRemovesATreeOfAnyDepth) {
  fs::create_directory(At("tree"));
  // These lie beside the deep trees, so removal has to be able to carry on with a wide folder
  // after coming back up from a long descent.
  for (int i = 0; i < 300; ++i) {
    WriteBytes(At("tree/wide " + std::to_string(i)), "w");
  }
  ASSERT_TRUE(TamvexTest::MakeDeepTree(At("tree"), "deep"));
  ASSERT_TRUE(TamvexTest::MakeDeepTree(At("tree"), "deeper", 4 * PATH_MAX));
  fs::create_directory(At("outside"));
  WriteBytes(At("outside/keep"), "keep");
  fs::create_directory_symlink(At("outside"), At("tree/out"));

  EXPECT_TRUE(Fix_RemoveDirRecursive(WxAt("tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("tree"))));
  EXPECT_EQ("keep", ReadBytes(At("outside/keep")));
}

TEST_F(FileSystemTest, RemoveTreeAtRefusesALinkAndKeepsTheReason) {
  fs::create_directory(At("outside"));
  fs::create_directory_symlink(At("outside"), At("link"));
  // At("") is the scratch folder itself. RemoveTreeAt takes this open descriptor and a name inside
  // it, so no full path is needed.
  const CFileDescriptor parent(::open(At("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int error = 0;
  EXPECT_FALSE(RemoveTreeAt(parent.Get(), "link", &error));
  // The system says so in either way.
  EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;
  // Here a missing entry is a failure with ENOENT, while Fix_RemoveDirRecursive counts a missing
  // folder as done.
  EXPECT_FALSE(RemoveTreeAt(parent.Get(), "missing", &error));
  EXPECT_EQ(ENOENT, error);
  EXPECT_TRUE(fs::is_symlink(At("link")));
  EXPECT_TRUE(fs::is_directory(At("outside")));
}

TEST_F(FileSystemTest, RemoveDirRecursiveRefusesALinkAsTheFolder) {
  fs::create_directory(At("outside"));
  WriteBytes(At("outside/keep"), "keep");
  fs::create_directory_symlink(At("outside"), At("link"));
  EXPECT_FALSE(Fix_RemoveDirRecursive(WxAt("link")));
  // With a trailing slash the system resolves the link to its target, so the helper must not let
  // the slash turn the link into a folder.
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
  // The root itself is not listed. The link counts as a file although it points to a folder, and
  // it is not entered, so not-listed appears nowhere.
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
  // A whole second without milliseconds, so equality holds even if finer parts are lost on the
  // way.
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
  // With no separate result to return, failure shows as an invalid date.
  EXPECT_FALSE(Fix_GetModificationTime(WxAt("missing")).IsValid());
}

TEST_F(FileSystemTest, RenameReplacesTheTargetAndRemoveDeletes) {
  WriteBytes(At("from"), "new");
  WriteBytes(At("to"), "old");
  EXPECT_TRUE(Fix_RenameFile(WxAt("from"), WxAt("to")));
  EXPECT_EQ("new", ReadBytes(At("to")));
  EXPECT_FALSE(fs::exists(At("from")));
  // The source is gone by now. The failed rename must leave the target alone, which the successful
  // removal below confirms.
  EXPECT_FALSE(Fix_RenameFile(WxAt("from"), WxAt("to")));

  EXPECT_TRUE(Fix_RemoveFile(WxAt("to")));
  EXPECT_FALSE(fs::exists(At("to")));
  EXPECT_FALSE(Fix_RemoveFile(WxAt("to")));

  fs::create_directory(At("empty"));
  fs::create_directory(At("full"));
  WriteBytes(At("full/f"), "x");
  EXPECT_TRUE(Fix_RemoveDir(WxAt("empty")));
  // Only an empty folder is removed; a filled one is refused and keeps its contents.
  EXPECT_FALSE(Fix_RemoveDir(WxAt("full")));
  EXPECT_TRUE(fs::exists(At("full/f")));
}

TEST(CompareStringLength, SortsLongerStringsFirst) {
  // The result is the second length minus the first: 4 - 2 = 2. Sorted this way, a folder comes
  // after everything below it, since a path is longer than that of its parent; deleting in this
  // order reaches the children first.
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

// The reasons the user reads, the same in the window and on the command line.
TEST(FileError, FixedWordsForWhatAUserCanMend) {
  // Some errors share a text, as EACCES and EPERM do, because the user can do the same about them.
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOENT, "No such file or folder"},
      {ENOTDIR, "Not a folder"},
      {EACCES, "Permission denied"},
      {EPERM, "Permission denied"},
      {ENOSPC, "Disk full"},
      {EDQUOT, "Disk full"},
      {EFBIG, "File size limit reached"},
      {ENAMETOOLONG, "Name too long"},
      {EROFS, "Read-only file system"},
      {EISDIR, "Is a folder"},
      {ELOOP, "Is a symbolic link"},
      {EEXIST, "Already exists"},
      {kErrorNotRegularFile, "Not a regular file"},
      {kErrorChanged, "Changed while in use"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, GetErrorString(c.error)) << c.error;
  }
  // EXDEV is not among the fixed texts. It must still give some words, but which ones is not
  // pinned.
  EXPECT_FALSE(GetErrorString(EXDEV).empty());
}

TEST(PrintableName, OneLineAndNoTerminalCommandsWhateverTheName) {
  const struct {
    const char* name;
    wxString raw;
    wxString shown;
  } cases[] = {
      {"plain", "Program 000.tvxp", "Program 000.tvxp"},
      {"tab and newline", "a\tb\n\t", "a\\tb\\n\\t"},
      {"a forged line", "x.tvxp\tlocation 1\tOK\ny.tvxp", "x.tvxp\\tlocation 1\\tOK\\ny.tvxp"},
      {"terminal escape", "\x1b]0;title\x07\x1b[2J.tvxp", "\\x1b]0;title\\x07\\x1b[2J.tvxp"},
      {"carriage return and delete", "a\rb\x7f", "a\\rb\\x7f"},
      {"backslash", "a\\b", "a\\\\b"},
      {"C1 command introducer",
       wxString::FromUTF8("a\xc2\x9b"
                          "2J"),
       "a\\u009b2J"},
      {"line separator and direction override",
       wxString::FromUTF8("a\xe2\x80\xa8"
                          "b\xe2\x80\xae"
                          "c"),
       "a\\u2028b\\u202ec"},
      {"letters of other scripts", wxString::FromUTF8("Caf\xc3\xa9 \xe5\xa4\xaa\xe9\xbc\x93"),
       wxString::FromUTF8("Caf\xc3\xa9 \xe5\xa4\xaa\xe9\xbc\x93")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, PrintableName(c.raw)) << c.name;
  }
  // For a message, a very long one keeps both ends.
  EXPECT_EQ(wxString(std::string(150, 'a')) + "..." + std::string(147, 'b') + "end",
            ShortPrintableName(wxString(std::string(500, 'a') + std::string(500, 'b') + "end")));
  // The name above has 500 + 500 + 3 = 1003 characters and keeps the first 150 and the last 150
  // around three dots, 303 in all. A short one is only escaped.
  EXPECT_EQ("a\\tb", ShortPrintableName("a\tb"));
}

}  // namespace
