/*
 * Feeds damaged, hostile and merely unusual archives to CArchive::UnZip and checks the result, the
 * files that end up below the destination, and that the rest of the scratch folder stays as it
 * was. Each table row builds its archive in memory; the fixture writes it beside the destination,
 * unpacks it and then lists both sides. An archive refused before writing leaves nothing behind,
 * while an error that shows only in an entry's data leaves that entry's file. Two tests outside
 * the table cover links already planted in the destination and archive paths that name no regular
 * file.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ivra/zip/Archive.h"
#include "support/ScratchDir.h"
#include "support/ZipBytes.h"
#include "unit/ivra/zip/RecordingProgress.h"

namespace fs = std::filesystem;
using Ivra::Zip::CArchive;
using TamvexTest::BuildZip;
using TamvexTest::DeflatedEntry;
using TamvexTest::StoredEntry;
using TamvexTest::SZipEntry;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

namespace {

const std::string kProgram(226, 'p');

std::string ProgramName(int i) {
  char name[32];
  // Zero padding keeps the names at one length: 7 gives "Program 007.tvxp", 16 characters and the
  // closing zero, well within the buffer.
  std::snprintf(name, sizeof name, "Program %03d.tvxp", i);
  return name;
}

std::string GoodArchive() {
  return BuildZip(
      {StoredEntry("Program 000.tvxp", kProgram), StoredEntry("Program 001.tvxp", kProgram)});
}

// Changes a copy of an entry after its helper has built it, so the changed field disagrees with
// the rest, as in a damaged or forged archive.
SZipEntry With(SZipEntry entry, const std::function<void(SZipEntry&)>& change) {
  change(entry);
  return entry;
}

struct SCase {
  const char* name;
  // The archive's bytes; absolute names are built below the scratch folder.
  std::function<std::string(const fs::path& scratch)> bytes;
  // Compared with what UnZip returns. A failed case may still list files in unpacked: those
  // written before the error came to light.
  int result;
  // Files expected below the destination afterwards (relative paths); for a
  // refused archive that is nothing at all.
  std::set<std::string> unpacked;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SCase& c, std::ostream* out) {
  *out << c.name;
}

std::string EightyBytesDeclaredAsTen() {
  const std::string plain(80, 'q');
  SZipEntry entry = DeflatedEntry("Program 000.tvxp", plain);
  entry.size = 10;
  // The CRC fits the first ten bytes, so a reader that stops at the declared size would find both
  // size and CRC correct. Only noticing that the data goes on reveals the lie.
  entry.crc = TamvexTest::Crc32(plain.substr(0, 10));
  return BuildZip({entry});
}

const SCase kCases[] = {
    {"not a zip",
     [](const fs::path&) { return std::string("this is not an archive at all"); },
     CArchive::kFailed,
     {}},
    {"empty file", [](const fs::path&) { return std::string(); }, CArchive::kFailed, {}},
    {"zip with no entries", [](const fs::path&) { return BuildZip({}); }, CArchive::kFailed, {}},
    {"only a README entry",
     [](const fs::path&) { return BuildZip({StoredEntry("README", "read me")}); },
     CArchive::kDone,
     {"README"}},
    {"../evil.tvxp",
     [](const fs::path&) {
       // The good entry comes first, yet nothing may be unpacked: names have to be checked before
       // the first file is written.
       return BuildZip(
           {StoredEntry("Program 000.tvxp", kProgram), StoredEntry("../evil.tvxp", "x")});
     },
     CArchive::kFailed,
     {}},
    {"dot-dot inside a name",
     [](const fs::path&) { return BuildZip({StoredEntry("sub/../../evil.tvxp", "x")}); },
     CArchive::kFailed,
     {}},
    {"absolute name",
     [](const fs::path& scratch) {
       // Built below the scratch folder so that a file written to the absolute path would turn up
       // in ExpectNothingOutside().
       return BuildZip({StoredEntry((scratch / "evil.tvxp").string(), "x")});
     },
     CArchive::kFailed,
     {}},
    {"empty name",
     [](const fs::path&) { return BuildZip({StoredEntry("", "x")}); },
     CArchive::kFailed,
     {}},
    {"name cut by a zero byte",
     [](const fs::path&) {
       // The length is given because a plain C string would end at the zero byte and leave just
       // "ok". The 14 bytes include the zero and the climbing path behind it.
       return BuildZip({StoredEntry(std::string("ok\0/../../evil", 14), "x")});
     },
     CArchive::kFailed,
     {}},
    {"name that is no text",
     [](const fs::path&) { return BuildZip({StoredEntry("\xFF\xFE.tvxp", "x")}); },
     CArchive::kFailed,
     {}},
    {"entry in a sub-folder",
     [](const fs::path&) { return BuildZip({StoredEntry("sub/Program 001.tvxp", kProgram)}); },
     CArchive::kDone,
     {"sub/Program 001.tvxp"}},
    {"51 files",
     [](const fs::path&) {
       std::vector<SZipEntry> entries;
       for (int i = 0; i < 51; ++i) {
         entries.push_back(StoredEntry(ProgramName(i), kProgram));
       }
       return BuildZip(entries);
     },
     CArchive::kDone,
     [] {
       // Called on the spot while the table is initialised. It uses ProgramName() like the archive
       // does, so both run from 000 to 050.
       std::set<std::string> names;
       for (int i = 0; i < 51; ++i) {
         names.insert(ProgramName(i));
       }
       return names;
     }()},
    {"duplicate names",
     [](const fs::path&) {
       // The contents differ, but no file is expected at all, so neither the first nor the last
       // entry may win.
       return BuildZip(
           {StoredEntry("Program 000.tvxp", kProgram), StoredEntry("Program 000.tvxp", "other")});
     },
     CArchive::kFailed,
     {}},
    {"truncated archive",
     [](const fs::path&) {
       const std::string good = GoodArchive();
       // A zip's directory stands behind the entries' data, so the first half has lost it.
       return good.substr(0, good.size() / 2);
     },
     CArchive::kFailed,
     {}},
    {"wrong CRC-32",
     [](const fs::path&) {
       // Flipping one bit guarantees a wrong sum. It can be noticed only once the data has been
       // read, so the file is already there.
       return BuildZip(
           {With(StoredEntry("Program 000.tvxp", kProgram), [](SZipEntry& e) { e.crc ^= 1; })});
     },
     CArchive::kFailed,
     {"Program 000.tvxp"}},
    {"inflates past its declared size",
     [](const fs::path&) { return EightyBytesDeclaredAsTen(); },
     CArchive::kFailed,
     {"Program 000.tvxp"}},
    {"inflates to less than its declared size",
     [](const fs::path&) {
       // Declares 236 bytes for data that inflates to 226.
       return BuildZip(
           {With(DeflatedEntry("Program 000.tvxp", kProgram), [](SZipEntry& e) { e.size += 10; })});
     },
     CArchive::kFailed,
     {"Program 000.tvxp"}},
    {"encrypted flag",
     [](const fs::path&) {
       // Bit 0 of the flags marks an entry as encrypted. That stands in the headers, so the
       // archive is refused with nothing written.
       return BuildZip(
           {With(StoredEntry("Program 000.tvxp", kProgram), [](SZipEntry& e) { e.flags = 1; })});
     },
     CArchive::kFailed,
     {}},
    {"unknown compression method",
     [](const fs::path&) {
       return BuildZip(
           {With(StoredEntry("Program 000.tvxp", kProgram), [](SZipEntry& e) { e.method = 99; })});
     },
     CArchive::kFailed,
     {}},
    {"more than 16 MiB declared",
     [](const fs::path&) {
       // The second entry alone declares exactly 16777216 bytes; the first one's 226 take the
       // total to 16777442, over the limit.
       return BuildZip({StoredEntry("Program 000.tvxp", kProgram),
                        With(StoredEntry("Program 001.tvxp", kProgram),
                             [](SZipEntry& e) { e.size = 16u * 1024 * 1024; })});
     },
     CArchive::kFailed,
     {}},
    {"more entries than any bank",
     [](const fs::path&) {
       std::vector<SZipEntry> entries;
       // The <= makes one entry more than kMaxEntries. The names differ and the files are empty,
       // so neither duplicates nor size can be the reason for the refusal.
       for (unsigned i = 0; i <= CArchive::kMaxEntries; ++i) {
         entries.push_back(StoredEntry("f" + std::to_string(i), ""));
       }
       return BuildZip(entries);
     },
     CArchive::kFailed,
     {}},
    {"a file where a folder is wanted",
     [](const fs::path&) {
       // The first entry is unpacked as a file called sub, which then stands where the second
       // needs a folder. The first stays behind.
       return BuildZip({StoredEntry("sub", "x"), StoredEntry("sub/Program 000.tvxp", "x")});
     },
     CArchive::kFailed,
     {"sub"}},
};

// Keeps archive.zip and dest side by side in a scratch folder of its own for each case. dest is
// not created here: UnZip makes it when it has something to unpack.
class HostileArchiveTest : public testing::TestWithParam<SCase> {
protected:
  fs::path Destination() const { return m_scratch.Path() / "dest"; }
  fs::path Archive() const { return m_scratch.Path() / "archive.zip"; }

  int UnZip() {
    CRecordingProgress progress;
    return CArchive(ToWx(Archive()), progress).UnZip(ToWx(Destination()));
  }

  // Everything outside the destination is what was there before.
  void ExpectNothingOutside(const std::set<std::string>& before) const {
    std::set<std::string> now;
    // Written with an explicit iterator because a range-based loop gives no access to
    // disable_recursion_pending(), which keeps the walk out of dest.
    for (auto it = fs::recursive_directory_iterator(m_scratch.Path());
         it != fs::recursive_directory_iterator(); ++it) {
      const fs::path relative = fs::relative(it->path(), m_scratch.Path());
      if (*relative.begin() == "dest") {
        it.disable_recursion_pending();
        continue;
      }
      // Folders are recorded as well as files, so a stray empty folder counts as a change.
      now.insert(relative.string());
    }
    EXPECT_EQ(before, now);
  }

  std::set<std::string> Unpacked() const {
    std::set<std::string> files;
    // A refused archive may leave no destination at all, and iterating over a missing folder would
    // throw.
    if (!fs::exists(Destination())) {
      return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(Destination())) {
      EXPECT_FALSE(entry.is_symlink()) << entry.path();
      if (!entry.is_directory()) {
        files.insert(fs::relative(entry.path(), Destination()).string());
      }
    }
    return files;
  }

  TamvexTest::CScratchDir m_scratch;
};

TEST_P(HostileArchiveTest, GivesItsResultAndStaysInsideTheDestination) {
  const SCase& c = GetParam();
  WriteBytes(Archive(), c.bytes(m_scratch.Path()));
  // The bait gives the outside something to lose: a removed or added path changes the set compared
  // at the end.
  fs::create_directory(m_scratch.Path() / "bait");
  WriteBytes(m_scratch.Path() / "bait" / "keep", "keep");
  EXPECT_EQ(c.result, UnZip());
  EXPECT_EQ(c.unpacked, Unpacked());
  ExpectNothingOutside({"archive.zip", "bait", "bait/keep"});
}

INSTANTIATE_TEST_SUITE_P(Archives, HostileArchiveTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // Test names may hold only letters, digits and underscores, so
                             // "../evil.tvxp" becomes "___evil_tvxp". The cast keeps isalnum()
                             // defined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// A link planted in the destination is never written through.
TEST(HostileDestination, LinkInTheDestinationIsNotFollowed) {
  TamvexTest::CScratchDir scratch;
  fs::create_directories(scratch.Path() / "dest");
  fs::create_directory(scratch.Path() / "outside");
  // One link leads to a folder and the other, below, to a file, since an entry can escape through
  // a folder on its path or through its own name.
  fs::create_directory_symlink(scratch.Path() / "outside", scratch.Path() / "dest" / "sub");
  WriteBytes(scratch.Path() / "outside" / "victim.tvxp", "victim");
  fs::create_symlink(scratch.Path() / "outside" / "victim.tvxp",
                     scratch.Path() / "dest" / "Program 000.tvxp");

  const struct {
    const char* name;
    std::string archive;
  } cases[] = {
      {"through a linked folder", BuildZip({StoredEntry("sub/Program 001.tvxp", kProgram)})},
      {"onto a linked file", BuildZip({StoredEntry("Program 000.tvxp", kProgram)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(scratch.Path() / "archive.zip", c.archive);
    CRecordingProgress progress;
    EXPECT_EQ(CArchive::kFailed, CArchive(ToWx(scratch.Path() / "archive.zip"), progress)
                                     .UnZip(ToWx(scratch.Path() / "dest")));
    EXPECT_EQ("victim", TamvexTest::ReadBytes(scratch.Path() / "outside" / "victim.tvxp"));
    // Writing through the linked folder would add "Program 001.tvxp" beside the victim and make
    // the count 2.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(scratch.Path() / "outside"),
                               fs::directory_iterator()));
  }
}

TEST(HostileDestination, ArchiveThatIsNoRegularFile) {
  TamvexTest::CScratchDir scratch;
  CRecordingProgress progress;
  EXPECT_EQ(CArchive::kFailed, CArchive(ToWx(scratch.Path() / "missing.zip"), progress)
                                   .UnZip(ToWx(scratch.Path() / "dest")));
  EXPECT_EQ(CArchive::kFailed,
            CArchive(ToWx(scratch.Path()), progress).UnZip(ToWx(scratch.Path() / "dest")));
  // Neither failure may create the destination, so the archive has to be opened before the folder
  // is made.
  EXPECT_FALSE(fs::exists(scratch.Path() / "dest"));
}

}  // namespace
