// The names of the safety copies in a backups folder and how many stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "support/ScratchDir.h"
#include "transfer/DrumFolder.h"
#include "transfer/SafetyCopies.h"

namespace {

namespace fs = std::filesystem;
using TamvexTest::ToWx;
using TamvexTest::WriteBytes;

class SafetyCopies : public ::testing::Test {
protected:
  wxString Folder() const { return ToWx(m_scratch.Path()); }
  void Put(const std::string& name) { WriteBytes(m_scratch.Path() / name, "copy"); }
  // A copy written at seconds since the epoch (a link: the link itself).
  void PutWritten(const std::string& name, std::time_t seconds) {
    const fs::path path = m_scratch.Path() / name;
    if (!fs::is_symlink(path)) {
      Put(name);
    }
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  }
  std::vector<std::string> ListOf(unsigned bank) const {
    std::vector<std::string> names;
    for (const wxString& path : CSafetyCopies::List(Folder(), bank)) {
      names.push_back(fs::path(path.ToStdString()).filename().string());
    }
    return names;
  }

  TamvexTest::CScratchDir m_scratch;
  // A fixed moment, day first: 1 May 2024, 10:11:12 local time. The expected names do not depend
  // on when the test runs.
  const wxDateTime m_when = wxDateTime(1, wxDateTime::May, 2024, 10, 11, 12);
};

TEST_F(SafetyCopies, NamedByBankAndLocalTimeWithoutReplacingAnother) {
  EXPECT_EQ(CSafetyCopies::FileName(3, m_when), "Bank 4 before send 2024-05-01 10-11-12.tvx_bank");
  // The number goes in brackets before the ending. The first copy of a second has none, so
  // counting starts at 2.
  EXPECT_EQ(CSafetyCopies::FileName(0, m_when, 2),
            "Bank 1 before send 2024-05-01 10-11-12 (2).tvx_bank");
  // Two sends in one second: the second copy gets its own name, also when
  // the name is taken by a link that leads nowhere.
  const fs::path first = m_scratch.Path() / "Bank 4 before send 2024-05-01 10-11-12.tvx_bank";
  EXPECT_EQ(CSafetyCopies::FreePath(Folder(), 3, m_when), ToWx(first));
  // A test that follows links would call this name free, because the target does not exist. The
  // name is taken all the same, and the next free one is asked for.
  fs::create_symlink(m_scratch.Path() / "nowhere", first);
  EXPECT_EQ(CSafetyCopies::FreePath(Folder(), 3, m_when),
            ToWx(m_scratch.Path() / "Bank 4 before send 2024-05-01 10-11-12 (2).tvx_bank"));
}

TEST_F(SafetyCopies, ListedOldestFirstByWhenTheyWereWrittenThenByTheirNames) {
  constexpr std::time_t kThen = 1714558272;  // 2024-05-01 10:11:12 UTC
  for (const char* name : {
           "Bank 4 before send 2024-05-01 10-11-12 (10).tvx_bank",
           "Bank 4 before send 2024-05-01 10-11-12.tvx_bank",
           "Bank 4 before send 2023-12-31 23-59-59.tvx_bank",
           "Bank 4 before send 2024-05-01 10-11-12 (2).tvx_bank",
           // Not copies of bank 4.
           "Bank 5 before send 2020-01-01 00-00-00.tvx_bank",
           "Bank 4 before send 2024-05-01 10-11-12 (1).tvx_bank",
           "Bank 4 before send 2024-05-01 10-11-12 (x).tvx_bank",
           "Bank 4 before send 2024-13-01 10-11-12.tvx_bank",
           "Bank 4 before send 2024-05-01 10-11-12.zip",
           "Bank 4 before send 2024-05-01 10-11.tvx_bank",
           "Bank 4.tvx_bank",
           "notes.txt",
       }) {
    PutWritten(name, kThen);
  }
  // Written at one moment: in the order of their names' times and numbers.
  // A folder of such a name is none of them.
  fs::create_directory(m_scratch.Path() / "Bank 4 before send 2000-01-01 00-00-00.tvx_bank");
  EXPECT_EQ(ListOf(3), (std::vector<std::string>{
                           "Bank 4 before send 2023-12-31 23-59-59.tvx_bank",
                           "Bank 4 before send 2024-05-01 10-11-12.tvx_bank",
                           "Bank 4 before send 2024-05-01 10-11-12 (2).tvx_bank",
                           "Bank 4 before send 2024-05-01 10-11-12 (10).tvx_bank",
                       }));
  // Copies named in a zone east of here (five hours on) and then one named
  // in this zone an hour later: the last one written is the newest,
  // whatever its name says; so is a link written last.
  PutWritten("Bank 4 before send 2024-05-01 15-11-12.tvx_bank", kThen + 10);
  PutWritten("Bank 4 before send 2024-05-01 15-11-13.tvx_bank", kThen + 11);
  PutWritten("Bank 4 before send 2024-05-01 11-11-12.tvx_bank", kThen + 3600);
  fs::create_symlink(m_scratch.Path() / "notes.txt",
                     m_scratch.Path() / "Bank 4 before send 2020-01-01 00-00-00.tvx_bank");
  PutWritten("Bank 4 before send 2020-01-01 00-00-00.tvx_bank", kThen + 7200);
  EXPECT_EQ(ListOf(3), (std::vector<std::string>{
                           "Bank 4 before send 2023-12-31 23-59-59.tvx_bank",
                           "Bank 4 before send 2024-05-01 10-11-12.tvx_bank",
                           "Bank 4 before send 2024-05-01 10-11-12 (2).tvx_bank",
                           "Bank 4 before send 2024-05-01 10-11-12 (10).tvx_bank",
                           "Bank 4 before send 2024-05-01 15-11-12.tvx_bank",
                           "Bank 4 before send 2024-05-01 15-11-13.tvx_bank",
                           "Bank 4 before send 2024-05-01 11-11-12.tvx_bank",
                           "Bank 4 before send 2020-01-01 00-00-00.tvx_bank",
                       }));
}

// The copy just made stays, also when the clock was set back since the
// others were written and it looks the oldest of them all; the others are
// pruned around it, and it counts among those kept.
TEST_F(SafetyCopies, PruningNeverRemovesTheCopyJustMade) {
  constexpr std::time_t kThen = 1714558272;
  for (int day = 1; day <= 20; ++day) {
    char name[80];
    std::snprintf(name, sizeof name, "Bank 2 before send 2024-03-%02d 08-00-00.tvx_bank", day);
    PutWritten(name, kThen + day);
  }
  const std::string mine = "Bank 2 before send 2024-02-01 08-00-00.tvx_bank";
  PutWritten(mine, kThen);
  const wxString path = ToWx(m_scratch.Path() / mine);
  CSafetyCopies::Prune(Folder(), 1, CSafetyCopies::kKept, path);
  std::vector<std::string> left = ListOf(1);
  ASSERT_EQ(left.size(), CSafetyCopies::kKept);
  EXPECT_EQ(left.front(), mine);
  EXPECT_EQ(left[1], "Bank 2 before send 2024-03-02 08-00-00.tvx_bank");
  CSafetyCopies::Prune(Folder(), 1, 1, path);
  EXPECT_EQ(ListOf(1), std::vector<std::string>{mine});
}

// A copy of one location before a single program went there: named for the
// location, and kept apart from the copies of the whole bank and of the
// bank's other locations.
TEST_F(SafetyCopies, CopiesOfOneLocationAreTheirOwn) {
  EXPECT_EQ(CSafetyCopies::FileName({3, 6}, m_when),
            "Bank 4 location 7 before send 2024-05-01 10-11-12.tvx_bank");
  EXPECT_EQ(CSafetyCopies::FileName({0, 49}, m_when, 3),
            "Bank 1 location 50 before send 2024-05-01 10-11-12 (3).tvx_bank");
  for (const char* name : {
           "Bank 4 location 7 before send 2024-05-01 10-11-12.tvx_bank",
           "Bank 4 location 7 before send 2024-05-01 10-11-12 (2).tvx_bank",
           "Bank 4 location 7 before send 2023-01-01 00-00-00.tvx_bank",
           "Bank 4 location 70 before send 2020-01-01 00-00-00.tvx_bank",
           "Bank 4 location 17 before send 2020-01-01 00-00-00.tvx_bank",
           "Bank 4 location 7 before send 2024-05-01.tvx_bank",
           "Bank 4 before send 2020-01-01 00-00-00.tvx_bank",
           "Bank 5 location 7 before send 2020-01-01 00-00-00.tvx_bank",
       }) {
    // Written at one moment: in the order of their names.
    PutWritten(name, 1714558272);
  }
  std::vector<std::string> names;
  for (const wxString& path : CSafetyCopies::List(Folder(), {3, 6})) {
    names.push_back(fs::path(path.ToStdString()).filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Bank 4 location 7 before send 2023-01-01 00-00-00.tvx_bank",
                       "Bank 4 location 7 before send 2024-05-01 10-11-12.tvx_bank",
                       "Bank 4 location 7 before send 2024-05-01 10-11-12 (2).tvx_bank",
                   }));
  EXPECT_EQ(
      CSafetyCopies::FreePath(Folder(), {3, 6}, m_when),
      ToWx(m_scratch.Path() / "Bank 4 location 7 before send 2024-05-01 10-11-12 (3).tvx_bank"));
  // The bank's own copies are not the location's, nor the other way round.
  EXPECT_EQ(ListOf(3),
            (std::vector<std::string>{"Bank 4 before send 2020-01-01 00-00-00.tvx_bank"}));
  CSafetyCopies::Prune(Folder(), {3, 6}, 1);
  EXPECT_EQ(CSafetyCopies::List(Folder(), {3, 6}).size(), 1u);
  EXPECT_EQ(ListOf(3).size(), 1u);
  EXPECT_EQ(CSafetyCopies::List(Folder(), {3, 16}).size(), 1u);
  EXPECT_EQ(CSafetyCopies::List(Folder(), {4, 6}).size(), 1u);
}

TEST_F(SafetyCopies, PruningKeepsTheNewestOfThatBankAndNothingElseGoes) {
  for (int day = 1; day <= 25; ++day) {
    char name[80];
    std::snprintf(name, sizeof name, "Bank 2 before send 2024-03-%02d 08-00-00.tvx_bank", day);
    PutWritten(name, 1709280000 + day * 86400);
  }
  Put("Bank 3 before send 2024-03-01 08-00-00.tvx_bank");
  Put("mine.tvx_bank");
  const fs::path elsewhere = m_scratch.Path() / "elsewhere";
  WriteBytes(elsewhere, "kept");
  // The oldest is a link: it goes itself, never what it points to.
  fs::remove(m_scratch.Path() / "Bank 2 before send 2024-03-01 08-00-00.tvx_bank");
  fs::create_symlink(elsewhere,
                     m_scratch.Path() / "Bank 2 before send 2024-03-01 08-00-00.tvx_bank");
  PutWritten("Bank 2 before send 2024-03-01 08-00-00.tvx_bank", 1709280000);

  CSafetyCopies::Prune(Folder(), 1);
  const std::vector<std::string> left = ListOf(1);
  ASSERT_EQ(left.size(), CSafetyCopies::kKept);
  EXPECT_EQ(left.front(), "Bank 2 before send 2024-03-06 08-00-00.tvx_bank");
  EXPECT_EQ(left.back(), "Bank 2 before send 2024-03-25 08-00-00.tvx_bank");
  EXPECT_EQ(ListOf(2).size(), 1u);
  EXPECT_TRUE(fs::exists(m_scratch.Path() / "mine.tvx_bank"));
  EXPECT_TRUE(fs::exists(elsewhere));
  CSafetyCopies::Prune(Folder(), 1, 3);
  EXPECT_EQ(ListOf(1).size(), 3u);
}

TEST(DrumFolder, OneFileNamePerBank) {
  EXPECT_EQ(CDrumFolder::FileName(0), "Bank 1.tvx_bank");
  EXPECT_EQ(CDrumFolder::FileName(7), "Bank 8.tvx_bank");
  TamvexTest::CScratchDir folder;
  WriteBytes(folder.Path() / "Bank 2.tvx_bank", "x");
  // A name counts as present whatever it stands for, be it a link that leads nowhere or a folder.
  fs::create_symlink(folder.Path() / "nowhere", folder.Path() / "Bank 5.tvx_bank");
  fs::create_directory(folder.Path() / "Bank 8.tvx_bank");
  WriteBytes(folder.Path() / "Bank 9.tvx_bank", "x");
  // Indexes from 0, in ascending order. The file for bank 9 is ignored, as the drum has eight
  // banks.
  EXPECT_EQ(CDrumFolder::BanksPresent(ToWx(folder.Path())), (std::vector<unsigned>{1, 4, 7}));
}

}  // namespace
