/*
 * Runs the jobs that pack a folder into a bank archive and unpack it again, against real files in
 * a scratch folder. Each job is run with Execute, which is checked for its return code first; the
 * result text, the file list or the disk are looked at after that. The round trip feeds the
 * archive of the zip job to the unzip job, while the unzip failures start from archives built in
 * memory. The check made before packing is tried on its own, including under a user without
 * privileges and on a full disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ivra/filesystem/PrintableName.h"
#include "support/Isolation.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "transfer/FolderUnzip.h"
#include "transfer/FolderZip.h"

namespace {

namespace fs = std::filesystem;
using TamvexTest::CScratchDir;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

// Paths are made relative to root and sorted, so a comparison depends neither on where the scratch
// folder lies nor on the order in which the job lists its files. With root "target", the file
// "target/sub/Program 001.tvxp" becomes "sub/Program 001.tvxp".
std::vector<std::string> Names(const wxArrayString& files, const fs::path& root) {
  std::vector<std::string> names;
  for (const wxString& file : files) {
    names.push_back(fs::path(file.fn_str().data()).lexically_relative(root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ArchiveJobs : public ::testing::Test {
protected:
  // Both folders have to be there before a job runs, as a missing source or destination is an
  // error of its own. The bank is left uncreated, so a test that needs one must make it.
  ArchiveJobs() {
    fs::create_directories(m_source);
    fs::create_directories(m_target);
  }

  // Must stay the first member: the paths below are initialised from it, and members are
  // initialised in the order of their declaration.
  CScratchDir m_scratch;
  fs::path m_source = m_scratch.Path() / "source";
  fs::path m_target = m_scratch.Path() / "target";
  fs::path m_bank = m_scratch.Path() / "Live.tvx_bank";
};

// Six files go in and three come out. "README" has no dot, ".hidden.tvxp" is hidden itself, and
// "Program 002.tvxp" has a fitting name but lies in a hidden folder.
TEST_F(ArchiveJobs, PacksOnlyVisibleFilesWithADotAndUnpacksThemAgain) {
  WriteBytes(m_source / "Program 000.tvxp", "zero");
  WriteBytes(m_source / "Program 012.tvxp", "twelve");
  WriteBytes(m_source / "README", "no dot");
  WriteBytes(m_source / ".hidden.tvxp", "hidden");
  fs::create_directories(m_source / "sub");
  WriteBytes(m_source / "sub" / "Program 001.tvxp", "one");
  fs::create_directories(m_source / ".secret");
  WriteBytes(m_source / ".secret" / "Program 002.tvxp", "two");

  Queue::CFolderZip zip(ToWx(m_source), ToWx(m_bank));
  EXPECT_TRUE(zip.IsSynchronous());
  ASSERT_EQ(zip.Execute(), Queue::Success);
  ASSERT_TRUE(fs::exists(m_bank));

  Queue::CFolderUnzip unzip(ToWx(m_bank), ToWx(m_target));
  EXPECT_TRUE(unzip.IsSynchronous());
  ASSERT_EQ(unzip.Execute(), Queue::Success);
  // In the sorted order a capital "P" comes before a small "s", so the file in the subfolder is
  // last.
  const std::vector<std::string> expected = {"Program 000.tvxp", "Program 012.tvxp",
                                             "sub/Program 001.tvxp"};
  EXPECT_EQ(Names(unzip.GetFiles(), m_target), expected);
  EXPECT_EQ(TamvexTest::ReadBytes(m_target / "Program 012.tvxp"), "twelve");
  EXPECT_EQ(TamvexTest::ReadBytes(m_target / "sub" / "Program 001.tvxp"), "one");

  // The list is made afresh by each run, not added to.
  ASSERT_EQ(unzip.Execute(), Queue::Success);
  // The second run meets the files the first one left in the target and still succeeds. A list
  // that was added to would hold 6 names.
  EXPECT_EQ(unzip.GetFiles().GetCount(), 3u);
}

TEST_F(ArchiveJobs, ZipFailures) {
  Queue::CFolderZip missing(ToWx(m_scratch.Path() / "nowhere"), ToWx(m_bank));
  EXPECT_EQ(missing.Execute(), Queue::Error);
  EXPECT_EQ(missing.GetResultString(), "Source folder does not exist");

  // The folder is not empty on disk, but neither file qualifies for packing, so the job treats it
  // as having nothing to pack. No archive may be left behind by that.
  WriteBytes(m_source / ".hidden.tvxp", "hidden");
  WriteBytes(m_source / "notes", "no dot");
  Queue::CFolderZip empty(ToWx(m_source), ToWx(m_bank));
  EXPECT_EQ(empty.Execute(), Queue::Error);
  EXPECT_EQ(empty.GetResultString(), "Bank does not contain any files");
  EXPECT_FALSE(fs::exists(m_bank));

  // From here on there is something to pack, so the failures below come from the target and not
  // from an empty source.
  WriteBytes(m_source / "Program 000.tvxp", "zero");
  Queue::CFolderZip unwritable(ToWx(m_source),
                               ToWx(m_scratch.Path() / "no such folder" / "Live.tvx_bank"));
  EXPECT_EQ(unwritable.Execute(), Queue::Error);
  EXPECT_EQ(unwritable.GetResultString(), "Unable to write to folder " +
                                              (m_scratch.Path() / "no such folder").string() +
                                              ": No such file or folder");

  // Without leave to replace, a file that is there by now stays.
  WriteBytes(m_bank, "old bank");
  Queue::CFolderZip noReplace(ToWx(m_source), ToWx(m_bank), false);
  EXPECT_EQ(noReplace.Execute(), Queue::Error);
  EXPECT_EQ(noReplace.GetResultString(),
            "Unable to create archive " + m_bank.string() + ": Already exists");
  // Comparing the content, not just the presence of the file, also catches a bank that was emptied
  // or overwritten before the job gave up.
  EXPECT_EQ(TamvexTest::ReadBytes(m_bank), "old bank");
}

// Asked before the first program is fetched: the folder or the file named,
// and why.
TEST_F(ArchiveJobs, CheckTargetNamesTheFolderOrTheFileAndWhy) {
  const fs::path out = m_scratch.Path() / "out";
  fs::create_directories(out);
  WriteBytes(out / "existing.tvx_bank", "old");
  fs::create_directory(out / "folder.tvx_bank");
  // The ending has 9 characters, so the name is 247 + 9 = 256 bytes long, one more than the limit.
  const std::string longName = std::string(247, 'n') + ".tvx_bank";
  const struct {
    const char* name;
    fs::path bank;
    bool replace;
    std::string text;
  } cases[] = {
      {"a new file", out / "new.tvx_bank", false, "Success"},
      {"a file the user lets go", out / "existing.tvx_bank", true, "Success"},
      {"a file not to be replaced", out / "existing.tvx_bank", false,
       "Unable to create archive " + (out / "existing.tvx_bank").string() + ": Already exists"},
      {"a folder", out / "folder.tvx_bank", true,
       "Unable to create archive " + (out / "folder.tvx_bank").string() + ": Is a folder"},
      {"a missing folder", out / "missing" / "new.tvx_bank", false,
       "Unable to write to folder " + (out / "missing").string() + ": No such file or folder"},
      {"a name over 255 bytes", out / longName, false,
       // A path too long to be read whole in a message keeps both its ends.
       "Unable to create archive " +
           Ivra::FileSystem::ShortPrintableName(ToWx(out / longName)).utf8_string() +
           ": Name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh string for each case, so that no text of the case before can satisfy the comparison.
    wxString text;
    // The text decides the expected return value too: CheckTarget returns true exactly where
    // "Success" is expected.
    EXPECT_EQ(c.text == "Success", Queue::CFolderZip::CheckTarget(ToWx(c.bank), c.replace, text));
    EXPECT_EQ(c.text, text);
  }
  // Still just the old bank and the folder made above: the check leaves no trial file behind, not
  // even where it succeeds.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(out), fs::directory_iterator()));

  // Another user needs the execute right on the scratch folder to get through to the folder inside
  // it.
  fs::permissions(m_scratch.Path(), fs::perms::owner_all | fs::perms::others_exec);
  // Not even its owner may write to it, so that the case holds for any user.
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  const auto readOnly = TamvexTest::RunUnprivileged([&] {
    wxString text;
    (void)Queue::CFolderZip::CheckTarget(ToWx(out / "new.tvx_bank"), false, text);
    return text.ToStdString();
  });
  if (!readOnly) {
    // The rights are restored on this path as well, because GTEST_SKIP returns from the test at
    // once. The disk case below is then not run either.
    fs::permissions(out, fs::perms::owner_all);
    GTEST_SKIP() << "no user without privileges to run it as (setuid to nobody failed)";
  }
  fs::permissions(out, fs::perms::owner_all);
  EXPECT_EQ("Unable to write to folder " + out.string() + ": Permission denied", *readOnly);

  const fs::path small = m_scratch.Path() / "small";
  fs::create_directory(small);
  const auto full = TamvexTest::RunWithFullDisk(small, [&] {
    wxString text;
    (void)Queue::CFolderZip::CheckTarget(ToWx(small / "new.tvx_bank"), false, text);
    return text.ToStdString();
  });
  // Without a result the disk case is passed over silently, and the test still counts as passed.
  if (full) {
    EXPECT_EQ("Unable to write to folder " + small.string() + ": Disk full", *full);
  }
}

TEST_F(ArchiveJobs, UnzipFailures) {
  // A valid bank, so that the missing destination is the one thing that can fail.
  WriteBytes(m_bank, TamvexTest::BuildZip({TamvexTest::StoredEntry("Program 000.tvxp", "zero")}));
  Queue::CFolderUnzip missing(ToWx(m_bank), ToWx(m_scratch.Path() / "nowhere"));
  EXPECT_EQ(missing.Execute(), Queue::Error);
  EXPECT_EQ(missing.GetResultString(), "Destination folder does not exist");

  const fs::path notZip = m_scratch.Path() / "notes.txt";
  WriteBytes(notZip, "this is not an archive");
  Queue::CFolderUnzip corrupt(ToWx(notZip), ToWx(m_target));
  EXPECT_EQ(corrupt.Execute(), Queue::Error);
  EXPECT_EQ(corrupt.GetResultString(),
            "Unable to read bank file " + notZip.string() + ": Bank archive seems corrupt");

  // The entry is unpacked, but a name without a dot is no program file.
  const fs::path readme = m_scratch.Path() / "readme.tvx_bank";
  WriteBytes(readme, TamvexTest::BuildZip({TamvexTest::StoredEntry("README", "text")}));
  Queue::CFolderUnzip noFiles(ToWx(readme), ToWx(m_target));
  EXPECT_EQ(noFiles.Execute(), Queue::Error);
  EXPECT_EQ(noFiles.GetResultString(),
            "Unable to read bank file " + readme.string() + ": No files in archive");
  // The job reports an error although the file was written: the names are judged after unpacking,
  // and what was unpacked stays in the target.
  EXPECT_TRUE(fs::exists(m_target / "README"));
}

}  // namespace
