// Why UnZip failed, as GetFailure tells it: the bank file itself, what it
// holds, or an entry that cannot be unpacked below the folder; and archives
// that are unusual but valid.
#include <gtest/gtest.h>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "ivra/filesystem/FileError.h"
#include "ivra/zip/Archive.h"
#include "support/FileSizeLimit.h"
#include "support/Isolation.h"
#include "support/ScratchDir.h"
#include "support/TreeWalk.h"
#include "support/ZipBytes.h"
#include "unit/ivra/zip/RecordingProgress.h"

namespace fs = std::filesystem;
using Ivra::Zip::CArchive;
using TamvexTest::BuildZip;
using TamvexTest::StoredEntry;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

// The tests only compare its bytes or its size, so the content need not be a valid program.
const std::string kProgram(226, 'p');

// Gives each test its own scratch folder with an empty "dest" in it, so that whatever is found
// there afterwards came from UnZip.
class UnZipFailure : public testing::Test {
protected:
  UnZipFailure() { fs::create_directory(Dest()); }
  fs::path At(const std::string& relative) const { return m_scratch.Path() / relative; }
  fs::path Dest() const { return At("dest"); }

  // The failure is copied out because the archive object ends with this call.
  int UnZip(const fs::path& archive, CArchive::SFailure& failure) {
    CRecordingProgress progress;
    CArchive zip(ToWx(archive), progress);
    const int result = zip.UnZip(ToWx(Dest()));
    failure = zip.GetFailure();
    return result;
  }
  // A name below Dest() whose full path there is `length` bytes long, made
  // of folders of at most 255 bytes.
  std::string NameOfPathLength(size_t length) const {
    // The 1 is the slash between Dest() and the name. With a Dest() of 30 bytes and a length of
    // 4095, 4064 bytes are wanted: 19 folders of 201 bytes with their slashes make 3819, and the
    // last name fills the other 245 with 240 letters and ".tvxp". The length must leave room for
    // at least those 5 bytes.
    const size_t wanted = length - Dest().string().length() - 1;
    std::string name;
    while (wanted - name.length() > 255) {
      name += std::string(200, 'f') + "/";
    }
    name += std::string(wanted - name.length() - 5, 'n') + ".tvxp";
    return name;
  }

  TamvexTest::CScratchDir m_scratch;
};

struct SCase {
  const char* name;
  std::string archive;  // the bank file, below the scratch folder
  CArchive::EFailure where;
  // An errno value or one of the codes of Ivra::FileSystem; 0 when the file could be read but its
  // content is at fault.
  int error;
};

TEST_F(UnZipFailure, TheBankFileItself) {
  WriteBytes(At("corrupt.tvx_bank"), "not an archive");
  fs::create_directory(At("folder.tvx_bank"));
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
  // case ends only if UnZip does not wait.
  ASSERT_EQ(0, ::mkfifo(At("fifo.tvx_bank").c_str(), 0600));
  WriteBytes(At("file"), "x");
  // The long name is 247 letters plus the 9 bytes of ".tvx_bank", 256 in all and one more than a
  // file name may have.
  const SCase cases[] = {
      {"missing", "missing.tvx_bank", CArchive::kArchiveFile, ENOENT},
      {"a folder", "folder.tvx_bank", CArchive::kArchiveFile,
       Ivra::FileSystem::kErrorNotRegularFile},
      {"a FIFO (and no waiting for a writer)", "fifo.tvx_bank", CArchive::kArchiveFile,
       Ivra::FileSystem::kErrorNotRegularFile},
      {"a name of 256 bytes", std::string(247, 'n') + ".tvx_bank", CArchive::kArchiveFile,
       ENAMETOOLONG},
      {"below a file", "file/b.tvx_bank", CArchive::kArchiveFile, ENOTDIR},
      {"not an archive", "corrupt.tvx_bank", CArchive::kArchiveContent, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CArchive::SFailure failure;
    EXPECT_EQ(CArchive::kFailed, UnZip(At(c.archive), failure));
    EXPECT_EQ(c.where, failure.where);
    EXPECT_EQ(c.error, failure.error);
    // Holds from case to case, as a failed archive must leave nothing behind for the next one.
    EXPECT_TRUE(fs::is_empty(Dest()));
  }
  CRecordingProgress progress;
  // CheckReadable gives the same reason without any unpacking, and a device counts as not regular
  // just like a folder or a FIFO.
  CArchive device(ToWx(fs::path("/dev/null")), progress);
  EXPECT_FALSE(device.CheckReadable());
  EXPECT_EQ(Ivra::FileSystem::kErrorNotRegularFile, device.GetFailure().error);
}

TEST_F(UnZipFailure, ABankFileThatMayNotBeRead) {
  WriteBytes(At("bank.tvx_bank"), BuildZip({StoredEntry("Program 000.tvxp", kProgram)}));
  // Not even its owner may read it, so that the case holds for any user.
  ASSERT_EQ(0, ::chmod(At("bank.tvx_bank").c_str(), 0));
  // Others must be able to pass through the scratch folder; otherwise EACCES would come from the
  // folder and say nothing about the bank file.
  fs::permissions(m_scratch.Path(),
                  fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  const fs::path bank = At("bank.tvx_bank");
  // The outcome comes back as one string, "readable where error", so a refused file gives "0"
  // followed by the two numbers.
  const auto result = TamvexTest::RunUnprivileged([bank] {
    CRecordingProgress progress;
    CArchive archive(ToWx(bank), progress);
    // The check first: the operands of one + may be evaluated in any order.
    const bool readable = archive.CheckReadable();
    return std::to_string(readable) + " " + std::to_string(archive.GetFailure().where) + " " +
           std::to_string(archive.GetFailure().error);
  });
  if (!result) {
    GTEST_SKIP() << "no user without privileges to run it as (setuid to nobody failed)";
  }
  EXPECT_EQ("0 " + std::to_string(CArchive::kArchiveFile) + " " + std::to_string(EACCES), *result);
}

// The unpacked program files are read by their paths: an entry whose path
// would be longer than the system takes is refused before anything is
// written, naming the entry. One byte less is unpacked.
TEST_F(UnZipFailure, AnEntryNameTooLongForTheSystem) {
  // PATH_MAX counts the terminating null byte, so a path of PATH_MAX - 1 bytes is the longest the
  // system takes.
  const std::string fits = NameOfPathLength(PATH_MAX - 1);
  const std::string over = NameOfPathLength(PATH_MAX);
  // Here the path as a whole is short enough, but its last part has 256 + 5 = 261 bytes, over the
  // limit of 255 for a single name.
  const std::string wide = std::string(256, 'w') + ".tvxp";
  const struct {
    const char* name;
    std::string entry;
  } refused[] = {{"path of PATH_MAX bytes", over}, {"a name of 261 bytes", "sub/" + wide}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // The good entry stands first, so an empty folder afterwards shows that the names are checked
    // before the first entry is written.
    WriteBytes(At("long.tvx_bank"), BuildZip({StoredEntry("Program 000.tvxp", kProgram),
                                              StoredEntry(c.entry, kProgram)}));
    CArchive::SFailure failure;
    EXPECT_EQ(CArchive::kFailed, UnZip(At("long.tvx_bank"), failure));
    EXPECT_EQ(CArchive::kFolderEntry, failure.where);
    EXPECT_EQ(ENAMETOOLONG, failure.error);
    EXPECT_EQ(wxString::FromUTF8(c.entry), failure.entry);
    EXPECT_TRUE(fs::is_empty(Dest()));
  }

  WriteBytes(At("long.tvx_bank"), BuildZip({StoredEntry(fits, kProgram)}));
  CArchive::SFailure failure;
  ASSERT_EQ(CArchive::kDone, UnZip(At("long.tvx_bank"), failure));
  const auto nodes = TamvexTest::ListTree(Dest());
  ASSERT_TRUE(nodes.has_value());
  ASSERT_FALSE(nodes->empty());
  // The archive holds one file at the end of a single chain of folders, so it is expected as the
  // last node of the listing.
  EXPECT_EQ(fits, nodes->back().path);
  EXPECT_EQ(static_cast<off_t>(kProgram.size()), nodes->back().size);
}

TEST_F(UnZipFailure, AWorkFolderWithoutRoom) {
  WriteBytes(At("bank.tvx_bank"),
             BuildZip({StoredEntry("Program 000.tvxp", kProgram),
                       StoredEntry("Program 001.tvxp", std::string(200000, 'q'))}));
  {
    // The 226 bytes of the first program fit below the limit of 100000 and the 200000 of the
    // second do not, so the failure must name the second entry.
    std::optional<TamvexTest::CFileSizeLimit> limit(std::in_place, 100000);
    CArchive::SFailure failure;
    const int result = UnZip(At("bank.tvx_bank"), failure);
    // Lifted before the checks, so that nothing they write falls under the limit.
    limit.reset();
    EXPECT_EQ(CArchive::kFailed, result);
    EXPECT_EQ(CArchive::kFolderEntry, failure.where);
    EXPECT_EQ(EFBIG, failure.error);
    EXPECT_EQ("Program 001.tvxp", failure.entry);
  }
  // The first program may already have been unpacked, so the second half starts from an empty
  // folder.
  fs::remove_all(Dest());
  fs::create_directory(Dest());
  const fs::path bank = At("bank.tvx_bank");
  const fs::path dest = Dest();
  // On a full disk even the first small program finds no room, so this time the failure names
  // Program 000.
  const auto result = TamvexTest::RunWithFullDisk(dest, [&] {
    CRecordingProgress progress;
    CArchive archive(ToWx(bank), progress);
    const int unzipped = archive.UnZip(ToWx(dest));
    return std::to_string(unzipped) + " " + std::to_string(archive.GetFailure().where) + " " +
           std::to_string(archive.GetFailure().error) + " " +
           archive.GetFailure().entry.ToStdString();
  });
  if (!result) {
    GTEST_SKIP() << "no file system of our own to fill here (needs a mount namespace)";
  }
  // The leading 1 is the result of UnZip, followed by where it failed, the error and the entry.
  EXPECT_EQ("1 " + std::to_string(CArchive::kFolderEntry) + " " + std::to_string(ENOSPC) +
                " Program 000.tvxp",
            *result);
}

// The archive comment may take up to 65535 bytes; the toolkit alone finds the
// end record only with a shorter one.
TEST_F(UnZipFailure, ArchivesWithAComment) {
  // An end record has 22 bytes before its comment, so at 65513 the two together reach 65535 bytes;
  // the last lengths run up to the most that the 16-bit length field can state.
  for (const size_t length : {size_t{0}, size_t{1}, size_t{65512}, size_t{65513}, size_t{65530},
                              size_t{65533}, size_t{65534}, size_t{65535}}) {
    SCOPED_TRACE(length);
    // Removes the files of the previous length, which would otherwise satisfy the checks below.
    // The folder is not made again here, so UnZip has to create it.
    fs::remove_all(Dest());
    WriteBytes(At("comment.tvx_bank"), BuildZip({StoredEntry("Program 000.tvxp", kProgram),
                                                 StoredEntry("Program 001.tvxp", "one")},
                                                std::string(length, 'c')));
    CArchive::SFailure failure;
    ASSERT_EQ(CArchive::kDone, UnZip(At("comment.tvx_bank"), failure));
    EXPECT_EQ(kProgram, TamvexTest::ReadBytes(Dest() / "Program 000.tvxp"));
    EXPECT_EQ("one", TamvexTest::ReadBytes(Dest() / "Program 001.tvxp"));
  }
  // An end record cut off is no archive, whatever the comment.
  const std::string archive =
      BuildZip({StoredEntry("Program 000.tvxp", kProgram)}, std::string(65535, 'c'));
  // Takes off the whole comment and 5 bytes more, which leaves 17 of the 22 bytes of the end
  // record.
  WriteBytes(At("cut.tvx_bank"), archive.substr(0, archive.size() - 65535 - 5));
  CArchive::SFailure failure;
  EXPECT_EQ(CArchive::kFailed, UnZip(At("cut.tvx_bank"), failure));
  // The file itself can be read, so the fault is put on its content and not on the file.
  EXPECT_EQ(CArchive::kArchiveContent, failure.where);
}

}  // namespace
