// Where Zip puts the bank file: never over anything that was not to be
// replaced, whenever it came, and what it replaces keeps its permissions.
// CheckWritable says beforehand what Zip would run into.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ivra/filesystem/FileError.h"
#include "ivra/zip/Archive.h"
#include "support/FileSizeLimit.h"
#include "support/Isolation.h"
#include "support/ScratchDir.h"
#include "unit/ivra/zip/RecordingProgress.h"

namespace fs = std::filesystem;
using Ivra::Zip::CArchive;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

// Calls a function at the first progress report: while the archive is
// being written.
class CProgressHook : public Ivra::Zip::IZip {
public:
  // Takes the function to run; an empty one is allowed and skipped.
  explicit CProgressHook(std::function<void()> hook) : m_hook(std::move(hook)) {}
  bool OnProgress(double) override {
    if (m_hook) {
      m_hook();
      // Cleared after the first run, so that later progress reports do not plant a second time;
      // creating a link that already exists would throw.
      m_hook = nullptr;
    }
    // False lets the packing go on, so the test reaches the moment when the finished archive is
    // put in place.
    return false;
  }

private:
  std::function<void()> m_hook;
};

// Uses lstat, so a link is described itself and not what it points to. The mask drops the file
// type and keeps the permission bits with setuid, setgid and sticky. A path that is not there
// gives 0, which matches no mode the tests expect.
mode_t ModeOf(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Nothing but the given names in the folder: no file left beside the target.
std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Gives each test one program file of 300 bytes to pack and an empty output folder apart from it,
// so that a listing of the output folder shows just what the test or Zip put there.
class ArchiveTarget : public testing::Test {
protected:
  ArchiveTarget() {
    fs::create_directories(In());
    WriteBytes(In() / "Program 000.tvxp", std::string(300, 'p'));
    m_files.Add(ToWx(In() / "Program 000.tvxp"));
    fs::create_directories(Out());
  }
  fs::path In() const { return m_scratch.Path() / "in"; }
  fs::path Out() const { return m_scratch.Path() / "out"; }
  fs::path Target() const { return Out() / "Live.tvx_bank"; }

  // Makes a new archive object for each call, so no failure is carried over from an earlier one.
  // The failure is copied out because the object ends with this function.
  int Zip(bool replace, Ivra::Zip::IZip& progress, CArchive::SFailure* failure = nullptr) {
    CArchive archive(ToWx(Target()), progress);
    archive.SetReplace(replace);
    const int result = archive.Zip(m_files, ToWx(In()));
    if (failure) {
      *failure = archive.GetFailure();
    }
    return result;
  }
  // A zip file with entries starts with this signature. Searching backwards from position 0 makes
  // rfind a test of the beginning alone.
  bool IsArchive(const fs::path& path) const { return ReadBytes(path).rfind("PK\x03\x04", 0) == 0; }

  TamvexTest::CScratchDir m_scratch;
  wxArrayString m_files;
};

// What is at the target when the archive is complete, with and without
// leave to replace.
TEST_F(ArchiveTarget, WithoutReplaceNothingThereIsOverwritten) {
  const struct {
    const char* name;
    // Puts something at the target; before Zip, or while it writes.
    std::function<void(const fs::path&)> plant;
    bool whileWriting;
  } cases[] = {
      {"a file", [](const fs::path& t) { WriteBytes(t, "old bank"); }, false},
      {"a dangling link",
       [](const fs::path& t) { fs::create_symlink(t.parent_path() / "gone", t); }, false},
      {"a FIFO", [](const fs::path& t) { ASSERT_EQ(0, ::mkfifo(t.c_str(), 0600)); }, false},
      {"a file that appears while the archive is written",
       [](const fs::path& t) { WriteBytes(t, "old bank"); }, true},
      {"a link that appears while the archive is written",
       [](const fs::path& t) { fs::create_symlink("/etc/passwd", t); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left its file, link or FIFO behind, so each one starts with a new folder.
    fs::remove_all(Out());
    fs::create_directories(Out());
    if (!c.whileWriting) {
      c.plant(Target());
    }
    // symlink_status does not follow links, so the dangling link counts as a link and not as
    // missing. In the cases that plant while writing, nothing is there yet, which is why the type
    // is compared later for the others alone.
    const auto before = fs::symlink_status(Target()).type();
    // Reads regular files only, since opening a FIFO without a writer would block. Where the file
    // appears during writing there is nothing to read yet, so the text that the plant will write
    // stands in for it.
    const std::string content = fs::is_regular_file(fs::symlink_status(Target()))
                                    ? ReadBytes(Target())
                                    : std::string("old bank");
    CProgressHook progress([&] {
      if (c.whileWriting) {
        c.plant(Target());
      }
    });
    CArchive::SFailure failure;
    EXPECT_EQ(CArchive::kFailed, Zip(false, progress, &failure));
    EXPECT_EQ(CArchive::kArchiveFile, failure.where);
    // The same error is expected for all five cases: a dangling link or a FIFO occupies the name
    // as much as a file does.
    EXPECT_EQ(EEXIST, failure.error);
    if (!c.whileWriting) {
      EXPECT_EQ(before, fs::symlink_status(Target()).type());
    }
    if (fs::is_regular_file(fs::symlink_status(Target()))) {
      EXPECT_EQ(content, ReadBytes(Target()));
    }
    // A single name also shows that the failed Zip left no temporary file in the folder.
    EXPECT_EQ(std::set<std::string>{"Live.tvx_bank"}, Listing(Out()));
  }

  // The same call on an empty folder succeeds, so the failures above come from what was planted.
  fs::remove_all(Out());
  fs::create_directories(Out());
  CRecordingProgress progress;
  EXPECT_EQ(CArchive::kDone, Zip(false, progress));
  EXPECT_TRUE(IsArchive(Target()));
}

TEST_F(ArchiveTarget, AReplacedFileKeepsItsModeAndALinkIsReplacedAsALink) {
  CRecordingProgress progress;
  // With the common umask of 022 a new file would get 0644, which is none of these, so the mode
  // has to be taken over from the old file.
  for (const mode_t mode : {0600, 0640, 0604}) {
    SCOPED_TRACE(mode);
    WriteBytes(Target(), "old bank");
    ASSERT_EQ(0, ::chmod(Target().c_str(), mode));
    ASSERT_EQ(CArchive::kDone, Zip(true, progress));
    EXPECT_TRUE(IsArchive(Target()));
    EXPECT_EQ(mode, ModeOf(Target()));
  }

  // The link points to a file with mode 0600. The archive must take the place of the link, get the
  // mode of a new file and leave the other file with its content.
  fs::remove(Target());
  WriteBytes(m_scratch.Path() / "elsewhere", "keep");
  ASSERT_EQ(0, ::chmod((m_scratch.Path() / "elsewhere").c_str(), 0600));
  fs::create_symlink(m_scratch.Path() / "elsewhere", Target());
  // The umask can be read only by setting it, so it is changed and put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(CArchive::kDone, Zip(true, progress));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Target())));
  // With a umask of 022 this is 0644, not the 0600 of the file behind the link.
  EXPECT_EQ(0666u & ~mask, ModeOf(Target()));
  EXPECT_EQ("keep", ReadBytes(m_scratch.Path() / "elsewhere"));

  // Leave to replace does not extend to a folder: Zip fails, the folder stays empty and nothing is
  // left beside it.
  fs::remove(Target());
  fs::create_directory(Target());
  CArchive::SFailure failure;
  EXPECT_EQ(CArchive::kFailed, Zip(true, progress, &failure));
  EXPECT_EQ(CArchive::kArchiveFile, failure.where);
  EXPECT_TRUE(fs::is_empty(Target()));
  EXPECT_EQ(std::set<std::string>{"Live.tvx_bank"}, Listing(Out()));
}

// One target with the failure expected for it; kNoFailure goes with error 0.
struct SWritable {
  const char* name;
  std::string target;  // below the scratch folder
  bool replace;
  CArchive::EFailure where;
  int error;
};

TEST_F(ArchiveTarget, CheckWritableSaysWhatZipWouldRunInto) {
  WriteBytes(Out() / "existing.tvx_bank", "old");
  fs::create_directory(Out() / "folder.tvx_bank");
  WriteBytes(Out() / "file", "x");
  // The long name is 247 letters plus the 9 of the extension, 256 bytes, one more than common file
  // systems allow. A missing parent is reported against the folder, but a parent that is a file is
  // reported against the archive file.
  const SWritable cases[] = {
      {"a new file", "out/new.tvx_bank", false, CArchive::kNoFailure, 0},
      {"an existing file, to be replaced", "out/existing.tvx_bank", true, CArchive::kNoFailure, 0},
      {"an existing file, not to be replaced", "out/existing.tvx_bank", false,
       CArchive::kArchiveFile, EEXIST},
      {"a folder", "out/folder.tvx_bank", true, CArchive::kArchiveFile, EISDIR},
      {"a missing folder", "missing/new.tvx_bank", false, CArchive::kArchiveFolder, ENOENT},
      {"a file as folder", "out/file/new.tvx_bank", false, CArchive::kArchiveFile, ENOTDIR},
      {"a name of 256 bytes", "out/" + std::string(247, 'n') + ".tvx_bank", false,
       CArchive::kArchiveFile, ENAMETOOLONG},
  };
  for (const SWritable& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingProgress progress;
    CArchive archive(ToWx(m_scratch.Path() / c.target), progress);
    archive.SetReplace(c.replace);
    // The return value and the recorded failure must agree: true exactly when there is no failure.
    EXPECT_EQ(c.where == CArchive::kNoFailure, archive.CheckWritable());
    EXPECT_EQ(c.where, archive.GetFailure().where);
    EXPECT_EQ(c.error, archive.GetFailure().error);
  }
  // Checking must not leave a trial file behind or touch the existing one, even where replacing it
  // was allowed.
  EXPECT_EQ((std::set<std::string>{"existing.tvx_bank", "folder.tvx_bank", "file"}),
            Listing(Out()));
  EXPECT_EQ("old", ReadBytes(Out() / "existing.tvx_bank"));
}

// Root may write anywhere; a user without privileges may not.
TEST_F(ArchiveTarget, AFolderWithoutWritePermission) {
  // Others may pass through the scratch folder without listing it, so the refusal comes from the
  // output folder and not from the one above it.
  fs::permissions(m_scratch.Path(),
                  fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  // Not even its owner may write to it, so that the case holds for any user.
  fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec | fs::perms::group_read |
                             fs::perms::group_exec);
  const fs::path target = Target();
  // The outcome travels as text: whether the target is writable, the place of the failure and the
  // error number.
  const auto result = TamvexTest::RunUnprivileged([target] {
    CRecordingProgress progress;
    CArchive archive(ToWx(target), progress);
    const bool writable = archive.CheckWritable();
    return std::to_string(writable) + " " + std::to_string(archive.GetFailure().where) + " " +
           std::to_string(archive.GetFailure().error);
  });
  if (!result) {
    GTEST_SKIP() << "no user without privileges to run it as (setuid to nobody failed)";
  }
  // The missing permission is the folder's, so the folder is named as the place, not the archive
  // file.
  EXPECT_EQ("0 " + std::to_string(CArchive::kArchiveFolder) + " " + std::to_string(EACCES),
            *result);
  EXPECT_TRUE(fs::is_empty(Out()));
}

// A disk that has no room left: found before anything is at stake, and
// reported when packing runs into it.
TEST_F(ArchiveTarget, AFullDisk) {
  const fs::path target = Target();
  const fs::path in = In();
  const wxArrayString files = m_files;
  const auto result = TamvexTest::RunWithFullDisk(Out(), [&] {
    CRecordingProgress progress;
    CArchive archive(ToWx(target), progress);
    const bool writable = archive.CheckWritable();
    const int checked = archive.GetFailure().error;
    // Zip is run although the check has failed, since both have to report the full disk. The
    // failure is read again afterwards and is then Zip's own.
    const int zipped = archive.Zip(files, ToWx(in));
    return std::to_string(writable) + " " + std::to_string(checked) + " " + std::to_string(zipped) +
           " " + std::to_string(archive.GetFailure().where) + " " +
           std::to_string(archive.GetFailure().error) + " " + std::to_string(fs::exists(target));
  });
  if (!result) {
    GTEST_SKIP() << "no file system of our own to fill here (needs a mount namespace)";
  }
  // In order: not writable, the error from the check, Zip's result, the place and error of its
  // failure, and 0 because no target exists.
  EXPECT_EQ("0 " + std::to_string(ENOSPC) + " 1 " + std::to_string(CArchive::kArchiveFile) + " " +
                std::to_string(ENOSPC) + " 0",
            *result);
}

// Where a file may not grow (as a quota stops it), the same in its words.
TEST_F(ArchiveTarget, AFileSizeLimit) {
  CRecordingProgress progress;
  CArchive archive(ToWx(Target()), progress);
  // 100 bytes are less than the 300 of the program file, which is stored uncompressed, so the
  // archive cannot fit. The optional lets the limit end before the expectations run.
  std::optional<TamvexTest::CFileSizeLimit> limit(std::in_place, 100);
  const bool writable = archive.CheckWritable();
  const int checked = archive.GetFailure().error;
  const int zipped = archive.Zip(m_files, ToWx(In()));
  limit.reset();
  EXPECT_FALSE(writable);
  // A limit on the file's size gives EFBIG, where the full disk gives ENOSPC.
  EXPECT_EQ(EFBIG, checked);
  EXPECT_EQ(CArchive::kFailed, zipped);
  EXPECT_EQ(CArchive::kArchiveFile, archive.GetFailure().where);
  EXPECT_EQ(EFBIG, archive.GetFailure().error);
  EXPECT_TRUE(fs::is_empty(Out()));
}

}  // namespace
