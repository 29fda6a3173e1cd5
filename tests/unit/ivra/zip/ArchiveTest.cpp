/*
 * Packs folders of files into zip archives, unpacks them and compares names, contents, times and
 * progress reports. Packed archives are also read with wxWidgets' own zip reader, and one archive
 * is built by the test support, so packing and unpacking are judged apart as well as together.
 * Other tests check that a Zip which fails or is cancelled leaves the target as it was. The last
 * two look at the one-byte marker in an entry's extra field, which carries the second that a DOS
 * time cannot hold.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/Archive.h"
#include "ivra/zip/ZipEntryModDate.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "unit/ivra/zip/RecordingProgress.h"

namespace fs = std::filesystem;
using Ivra::Zip::CArchive;
using TamvexTest::ReadBytes;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

// One entry as plain values, copied so that they outlive the reader. The extra field is kept as
// raw bytes, because the tests compare the marker in it.
struct SEntryInfo {
  std::string name;
  int method;
  wxFileOffset size;
  std::string extra;
  wxDateTime time;
};

// What the toolkit's reader sees in an archive.
std::vector<SEntryInfo> EntriesOf(const fs::path& archive) {
  std::vector<SEntryInfo> entries;
  wxFileInputStream file(ToWx(archive));
  wxZipInputStream zip(file);
  // The caller owns each entry the reader hands out, and a null pointer ends the archive.
  while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
    // An entry without an extra field may return null, from which a string must not be built, so
    // an empty text takes its place. The length is passed along because the field is raw bytes and
    // may contain zeros.
    entries.push_back(
        {entry->GetInternalName().ToStdString(), entry->GetMethod(), entry->GetSize(),
         std::string(entry->GetExtra() ? entry->GetExtra() : "", entry->GetExtraLen()),
         entry->GetDateTime()});
  }
  return entries;
}

// Sorted, because a directory iterator gives the names in no fixed order and the tests compare
// whole lists.
std::vector<std::string> FolderListing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ArchiveTest : public testing::Test {
protected:
  fs::path At(const std::string& relative) const { return m_scratch.Path() / relative; }

  // A folder of program files for packing, each with its own content.
  wxArrayString MakeFolder(const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(At("in"));
    wxArrayString list;
    // The list keeps the order of the argument, and the tests rely on it when they look at entries
    // by index. A name may contain a folder, such as "sub/Program 001.tvxp", so its parent is
    // created first.
    for (const auto& [name, content] : files) {
      fs::create_directories((At("in") / name).parent_path());
      WriteBytes(At("in") / name, content);
      list.Add(ToWx(At("in") / name));
    }
    return list;
  }

  TamvexTest::CScratchDir m_scratch;
};

TEST_F(ArchiveTest, PacksStoredEntriesNamedBelowTheFolder) {
  const wxArrayString files = MakeFolder({{"Program 000.tvxp", std::string(226, 'a')},
                                          {"Program 012.tvxp", std::string(100, 'b')},
                                          {"sub/Program 001.tvxp", "c"}});
  CRecordingProgress progress;
  ASSERT_EQ(CArchive::kDone,
            CArchive(ToWx(At("bank.tvx_bank")), progress).Zip(files, ToWx(At("in"))));

  // Entries come in the order of the list, and their names are relative to the folder given to
  // Zip, with the subfolder kept.
  const std::vector<SEntryInfo> entries = EntriesOf(At("bank.tvx_bank"));
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("Program 000.tvxp", entries[0].name);
  EXPECT_EQ("Program 012.tvxp", entries[1].name);
  EXPECT_EQ("sub/Program 001.tvxp", entries[2].name);
  const wxFileOffset sizes[] = {226, 100, 1};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(wxZIP_METHOD_STORE, entries[i].method);
    EXPECT_EQ(sizes[i], entries[i].size);
    // The extra field holds the marker for the odd second and nothing else.
    EXPECT_EQ(1u, entries[i].extra.size());
  }
  // The data stands in the archive as it is: stored, not compressed.
  EXPECT_NE(std::string::npos, ReadBytes(At("bank.tvx_bank")).find(std::string(226, 'a')));
  // Nothing but the archive is left beside it.
  EXPECT_EQ((std::vector<std::string>{"bank.tvx_bank", "in"}), FolderListing(m_scratch.Path()));
  EXPECT_DOUBLE_EQ(100.0, progress.Calls().back());

  // Neither "out" nor "deeper" exists yet, so UnZip has to create both, and "sub" below them.
  ASSERT_EQ(CArchive::kDone,
            CArchive(ToWx(At("bank.tvx_bank")), progress).UnZip(ToWx(At("out/deeper"))));
  EXPECT_EQ(std::string(226, 'a'), ReadBytes(At("out/deeper/Program 000.tvxp")));
  EXPECT_EQ(std::string(100, 'b'), ReadBytes(At("out/deeper/Program 012.tvxp")));
  EXPECT_EQ("c", ReadBytes(At("out/deeper/sub/Program 001.tvxp")));
}

TEST_F(ArchiveTest, ModificationTimeRoundTripsToTheSecond) {
  const wxArrayString files = MakeFolder({{"odd.tvxp", "o"}, {"even.tvxp", "e"}});
  // DOS times count in steps of two seconds. 37 is stored as 18 steps, which read back as 36, so
  // both files get the same stored time and differ in the marker alone.
  const wxDateTime odd(7, wxDateTime::Mar, 2023, 10, 15, 37);
  const wxDateTime even(7, wxDateTime::Mar, 2023, 10, 15, 36);
  ASSERT_TRUE(Ivra::FileSystem::Fix_SetFileTimes(files[0], &odd, &odd, nullptr));
  ASSERT_TRUE(Ivra::FileSystem::Fix_SetFileTimes(files[1], &even, &even, nullptr));
  CRecordingProgress progress;
  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At("t.zip")), progress).Zip(files, ToWx(At("in"))));

  const std::vector<SEntryInfo> entries = EntriesOf(At("t.zip"));
  ASSERT_EQ(2u, entries.size());
  // 0x31 is the character 1: one second has to be added when unpacking. 0x30 below is the
  // character 0.
  EXPECT_EQ("\x31", entries[0].extra);
  EXPECT_EQ(even, entries[0].time);  // the DOS form drops the odd second
  EXPECT_EQ("\x30", entries[1].extra);
  EXPECT_EQ(even, entries[1].time);

  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At("t.zip")), progress).UnZip(ToWx(At("out"))));
  // The stored 36 plus the marker's one second gives 37 again.
  EXPECT_EQ(odd, Ivra::FileSystem::Fix_GetModificationTime(ToWx(At("out/odd.tvxp"))));
  EXPECT_EQ(even, Ivra::FileSystem::Fix_GetModificationTime(ToWx(At("out/even.tvxp"))));
}

TEST_F(ArchiveTest, ReplacesAnExistingArchiveCompletely) {
  // Much longer than the new archive, so that writing over the beginning of the old file without
  // shortening it would leave a tail of x. The size and the search below would both show that.
  WriteBytes(At("bank.tvx_bank"), std::string(100000, 'x'));
  const wxArrayString files = MakeFolder({{"Program 001.tvxp", "new"}});
  CRecordingProgress progress;
  ASSERT_EQ(CArchive::kDone,
            CArchive(ToWx(At("bank.tvx_bank")), progress).Zip(files, ToWx(At("in"))));
  const std::string archive = ReadBytes(At("bank.tvx_bank"));
  EXPECT_LT(archive.size(), 1000u);
  EXPECT_EQ(std::string::npos, archive.find("xxxx"));
  ASSERT_EQ(1u, EntriesOf(At("bank.tvx_bank")).size());
  EXPECT_EQ((std::vector<std::string>{"bank.tvx_bank", "in"}), FolderListing(m_scratch.Path()));
}

// A failed or cancelled Zip leaves an earlier bank file exactly as it was and
// nothing half-written beside it.
TEST_F(ArchiveTest, FailureOrCancelKeepsTheEarlierFile) {
  const std::string earlier = "earlier bank file";
  // 70000 bytes take two blocks, 65536 and 4464, and the second file takes one. That makes three
  // progress reports, so a cancel at the third comes with the last block.
  const wxArrayString good =
      MakeFolder({{"Program 000.tvxp", std::string(70000, 'a')}, {"Program 001.tvxp", "b"}});
  wxArrayString withMissing = good;
  // Put between the two files that exist, so the missing one is neither first nor last in the
  // list.
  withMissing.Insert(ToWx(At("in/Program 005.tvxp")), 1);
  wxArrayString outside = good;
  // Lies beside the input folder and not in it, so no name below that folder can be made for it.
  // It stays for all the cases, which is why each listing below contains it.
  WriteBytes(At("stray.tvxp"), "s");
  outside.Add(ToWx(At("stray.tvxp")));

  struct Case {
    const char* name;
    const wxArrayString* files;
    size_t cancelAt;
    int result;
  };
  const Case cases[] = {
      {"a listed file is missing", &withMissing, 0, CArchive::kFailed},
      {"a file outside the folder", &outside, 0, CArchive::kFailed},
      {"cancel after the first block", &good, 1, CArchive::kCancelled},
      {"cancel at the last block", &good, 3, CArchive::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both starting points matter: an earlier file must survive unchanged, and where there was
    // none, none may appear.
    for (const bool existed : {true, false}) {
      // Clears what the previous round left; removing a file that is not there is no error.
      fs::remove(At("bank.tvx_bank"));
      if (existed) {
        WriteBytes(At("bank.tvx_bank"), earlier);
      }
      CRecordingProgress progress(c.cancelAt);
      EXPECT_EQ(c.result,
                CArchive(ToWx(At("bank.tvx_bank")), progress).Zip(*c.files, ToWx(At("in"))));
      if (existed) {
        EXPECT_EQ(earlier, ReadBytes(At("bank.tvx_bank")));
        EXPECT_EQ((std::vector<std::string>{"bank.tvx_bank", "in", "stray.tvxp"}),
                  FolderListing(m_scratch.Path()));
      } else {
        EXPECT_EQ((std::vector<std::string>{"in", "stray.tvxp"}), FolderListing(m_scratch.Path()));
      }
    }
  }
}

// The file written beside the bank file must fit wherever the bank file fits.
TEST_F(ArchiveTest, BankFileNameOfAnyLength) {
  const wxArrayString files = MakeFolder({{"Program 000.tvxp", "a"}});
  // 246 letters and the 9 of the extension make 255 bytes, the longest name common file systems
  // allow. A temporary name made by adding to this one would be too long.
  const std::string name = std::string(246, 'n') + ".tvx_bank";
  CRecordingProgress progress;
  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At(name)), progress).Zip(files, ToWx(At("in"))));
  EXPECT_EQ(1u, EntriesOf(At(name)).size());
}

TEST_F(ArchiveTest, ZipFailsWhereNoFileCanBeMade) {
  const wxArrayString files = MakeFolder({{"Program 000.tvxp", "a"}});
  CRecordingProgress progress;
  // Zip does not create the missing folder; the listing at the end would show it.
  EXPECT_EQ(CArchive::kFailed,
            CArchive(ToWx(At("missing/bank.tvx_bank")), progress).Zip(files, ToWx(At("in"))));
  fs::create_directory(At("folder.tvx_bank"));
  EXPECT_EQ(CArchive::kFailed,
            CArchive(ToWx(At("folder.tvx_bank")), progress).Zip(files, ToWx(At("in"))));
  EXPECT_TRUE(fs::is_empty(At("folder.tvx_bank")));
  EXPECT_EQ((std::vector<std::string>{"folder.tvx_bank", "in"}), FolderListing(m_scratch.Path()));
}

// Progress after every block: 65536-byte blocks when packing, 65535-byte
// blocks when unpacking.
TEST_F(ArchiveTest, CopiesInBlocksAndReportsEach) {
  const std::string big(200000, 'z');
  const wxArrayString files = MakeFolder({{"big.tvxp", big}});
  CRecordingProgress zipping;
  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At("big.zip")), zipping).Zip(files, ToWx(At("in"))));
  // The percentage is bytes * 100 / 200000, or bytes / 2000. Three full blocks make 196608 bytes,
  // the remaining 3392 make a fourth report, and the first report is 32.768.
  const std::vector<double> packed = {65536 / 2000.0, 131072 / 2000.0, 196608 / 2000.0, 100.0};
  // The sizes are asserted first, so that the loop cannot read past the end of the recorded calls.
  ASSERT_EQ(packed.size(), zipping.Calls().size());
  for (size_t i = 0; i < packed.size(); ++i) {
    EXPECT_DOUBLE_EQ(packed[i], zipping.Calls()[i]);
  }

  CRecordingProgress unzipping;
  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At("big.zip")), unzipping).UnZip(ToWx(At("out"))));
  // Three blocks of 65535 make 196605 bytes, and the last 3395 bring it to 100.
  const std::vector<double> unpacked = {65535 / 2000.0, 131070 / 2000.0, 196605 / 2000.0, 100.0};
  ASSERT_EQ(unpacked.size(), unzipping.Calls().size());
  for (size_t i = 0; i < unpacked.size(); ++i) {
    EXPECT_DOUBLE_EQ(unpacked[i], unzipping.Calls()[i]);
  }
  EXPECT_EQ(big, ReadBytes(At("out/big.tvxp")));
}

TEST_F(ArchiveTest, CancelledUnZipStopsAndKeepsWhatItWrote) {
  const wxArrayString files = MakeFolder({{"a.tvxp", std::string(100000, 'a')}, {"b.tvxp", "b"}});
  CRecordingProgress progress;
  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At("c.zip")), progress).Zip(files, ToWx(At("in"))));
  // Cancels at the first report, which comes after one block of 65535 bytes.
  CRecordingProgress cancelling(1);
  EXPECT_EQ(CArchive::kCancelled, CArchive(ToWx(At("c.zip")), cancelling).UnZip(ToWx(At("out"))));
  EXPECT_EQ(1u, cancelling.Calls().size());
  // Unlike Zip, UnZip does not take back a file it has begun: the first block of the 100000 bytes
  // stays, and the second entry is not started.
  EXPECT_EQ(std::string(65535, 'a'), ReadBytes(At("out/a.tvxp")));
  EXPECT_FALSE(fs::exists(At("out/b.tvxp")));
}

// Another tool's archive: deflated entries, a folder entry, no time marker.
TEST_F(ArchiveTest, UnpacksAnotherToolsDeflatedArchive) {
  const std::string program(5000, 'p');
  TamvexTest::SZipEntry folder = TamvexTest::StoredEntry("sub/", "");
  TamvexTest::SZipEntry inside = TamvexTest::DeflatedEntry("sub/Program 001.tvxp", program);
  TamvexTest::SZipEntry empty = TamvexTest::StoredEntry("empty.tvxp", "");
  // A DOS time holds the hour from bit 11, the minute from bit 5 and half the seconds below:
  // 10:15:36 gives 20480 + 480 + 18 = 20978.
  inside.dosTime = (10 << 11) | (15 << 5) | (36 / 2);
  // A DOS date counts years from 1980 from bit 9, with the month from bit 5 and the day below:
  // 22016 + 96 + 7 = 22119.
  inside.dosDate = ((2023 - 1980) << 9) | (3 << 5) | 7;
  WriteBytes(At("other.zip"), TamvexTest::BuildZip({folder, inside, empty}));
  CRecordingProgress progress;
  ASSERT_EQ(CArchive::kDone, CArchive(ToWx(At("other.zip")), progress).UnZip(ToWx(At("out"))));
  EXPECT_EQ(program, ReadBytes(At("out/sub/Program 001.tvxp")));
  // An entry without data still has to produce a file.
  EXPECT_EQ("", ReadBytes(At("out/empty.tvxp")));
  // Without a marker the stored time is used as it stands.
  EXPECT_EQ(wxDateTime(7, wxDateTime::Mar, 2023, 10, 15, 36),
            Ivra::FileSystem::Fix_GetModificationTime(ToWx(At("out/sub/Program 001.tvxp"))));
}

TEST(ZipEntryModDate, MarkerOfTheLostSecond) {
  struct Case {
    const char* name;
    wxDateTime time;
    const char* marker;
  };
  // Half a second past an even second is lost in the DOS form too. It gets the same marker as a
  // full odd second, so 36.5 comes back as 37.
  wxDateTime withMilliseconds(7, wxDateTime::Mar, 2023, 10, 15, 36, 500);
  const Case cases[] = {
      {"odd second", wxDateTime(7, wxDateTime::Mar, 2023, 10, 15, 37), "1"},
      {"even second", wxDateTime(7, wxDateTime::Mar, 2023, 10, 15, 36), "0"},
      {"fraction of a second", withMilliseconds, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxZipEntry entry("x", c.time);
    EXPECT_TRUE(Ivra::Zip::FixZipEntryModDate(&entry, c.time));
    // The marker is a single character, so comparing the first byte below covers the whole field.
    ASSERT_EQ(1u, entry.GetExtraLen());
    EXPECT_EQ(c.marker[0], entry.GetExtra()[0]);
  }
}

TEST(ZipEntryModDate, ReadingTheMarker) {
  const wxDateTime stored(7, wxDateTime::Mar, 2023, 10, 15, 36);
  const wxDateTime plusOne(7, wxDateTime::Mar, 2023, 10, 15, 37);
  struct Case {
    const char* name;
    std::string extra;
    wxDateTime expected;
  };
  // Of these fields, just a 1, with or without a leading blank, moves the time from 36 to 37. The
  // explicit lengths keep the zero bytes in the strings, which would otherwise end at the first
  // one.
  const Case cases[] = {
      {"no extra field", "", stored},
      {"marker 1", "1", plusOne},
      {"marker 0", "0", stored},
      {"leading blanks", " 1", plusOne},
      {"a zero byte inside", std::string("1\0", 2), stored},
      {"a standard extended-time block", std::string("UT\x05\x00\x01\x00\x00\x00\x00", 9), stored},
      {"a number no DOS time can lose", "3600", stored},
      {"a number beyond any time", "99999999999999999999", stored},
      {"negative", "-1", stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxZipEntry entry("x", stored);
    entry.SetExtra(c.extra.data(), c.extra.size());
    wxDateTime t;
    // A field that is no usable marker is not a failure: the call still returns true and gives the
    // stored time.
    EXPECT_TRUE(Ivra::Zip::GetZipEntryModDate(&entry, t));
    EXPECT_EQ(c.expected, t);
  }
}

}  // namespace
