/*
 * Exercises the program library on a fresh SQLite file: programs are recorded from banks under
 * their content hash, then found, labelled, tagged, forgotten and restored. Labels are set through
 * the label store that the library hands out, and searches must take them into account together
 * with tags and fingerprints. The times passed to Record are small made-up numbers, so their order
 * can be checked exactly. One test builds a file of the labels' older version by hand to see it
 * read and then migrated.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/Bank.h"
#include "library/LabelStore.h"
#include "library/ProgramLibrary.h"
#include "support/Environment.h"
#include "support/ScratchDir.h"
#include "support/library/Programs.h"

namespace {

namespace fs = std::filesystem;
using Library::CBank;
using Library::CLabelStore;
using Library::CProgramLibrary;
using Access = Library::CLabelStore::EAccess;
using ESort = Library::CProgramLibrary::ESort;
using SPlace = Library::CProgramLibrary::SPlace;
using TamvexTest::ModelProgram;
using TamvexTest::ToWx;

class ProgramLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test body be skipped, so no test runs on a library that
    // did not open.
    ASSERT_TRUE(m_library.Open(Path(), Access::kReadWrite)) << m_library.GetErrorString();
  }
  wxString Path() const { return ToWx(m_scratch.Path() / "library.sqlite"); }
  // Gives the fingerprints in the order Find returned them, so comparing with a list checks the
  // sorting as well as the matches.
  std::vector<std::string> Found(const wxString& search, const wxString& tag = wxString(),
                                 ESort sort = ESort::kLabel) {
    std::vector<CProgramLibrary::SEntry> entries;
    // EXPECT rather than ASSERT, since the fatal form needs a function that returns nothing. With
    // 0 as the fourth argument the tests get every match.
    EXPECT_TRUE(m_library.Find(search, tag, sort, 0, &entries)) << m_library.GetErrorString();
    std::vector<std::string> fingerprints;
    for (const auto& entry : entries) {
      fingerprints.push_back(entry.hash.GetFingerprint());
    }
    return fingerprints;
  }

  TamvexTest::CScratchDir m_scratch;
  // Declared after the scratch folder and so destroyed before it: the library goes while its
  // folder still stands.
  CProgramLibrary m_library;
};

// The same program at two places is one entry with two sightings; seen
// again at the same place, its sighting's time moves on.
TEST_F(ProgramLibrary, OneEntryPerProgramWithEachPlaceItWasSeenAt) {
  CBank bank;
  bank.Set(0, ModelProgram(0, 40, 1));
  bank.Set(7, ModelProgram(7, 60, 2));
  CProgramLibrary::SCounts counts;
  ASSERT_TRUE(m_library.Record(bank, SPlace::Drum(2, "3 (build 9)"), 1000, &counts));
  EXPECT_EQ(2u, counts.added);
  EXPECT_EQ(0u, counts.known);

  // Cleared so that the figures below are those of the next call alone.
  counts = {};
  ASSERT_TRUE(m_library.Record(bank, SPlace::File("/banks/Kit.tvx_bank"), 2000, &counts));
  EXPECT_EQ(0u, counts.added);
  EXPECT_EQ(2u, counts.known);
  // Program 7 again at the place of the first Record. This moves that sighting from 1000 to 3000
  // and adds none, so the count stays at 2.
  ASSERT_TRUE(m_library.Record(*bank.Get(7), 7, SPlace::Drum(2, "3 (build 9)"), 3000));

  const auto hash = bank.Get(7)->GetHash();
  CProgramLibrary::SEntry entry;
  ASSERT_TRUE(m_library.Get(hash, &entry)) << m_library.GetErrorString();
  EXPECT_EQ(60u, entry.size);
  EXPECT_EQ(bank.Get(7)->GetExtra(), entry.extra);
  // The sightings now stand at 3000 and 2000, so the first time cannot be worked out from them;
  // the entry has to keep 1000 itself.
  EXPECT_EQ(1000, entry.firstSeen);
  EXPECT_EQ(3000, entry.lastSeen);
  EXPECT_EQ(2u, entry.sightings);

  std::vector<CProgramLibrary::SSighting> sightings;
  ASSERT_TRUE(m_library.GetSightings(hash, &sightings));
  ASSERT_EQ(2u, sightings.size());
  // The latest sighting comes first: 3000 at the drum, then 2000 in the file.
  EXPECT_EQ(3000, sightings[0].seen);
  // Banks are counted from zero in the code and from one in the text, so bank 2 reads as "bank 3".
  EXPECT_EQ("bank 3 of the drum (software 3 (build 9))", sightings[0].place.Describe());
  EXPECT_EQ(7u, sightings[0].location);
  EXPECT_EQ("/banks/Kit.tvx_bank", sightings[1].place.Describe());

  std::vector<unsigned char> data;
  ASSERT_TRUE(m_library.GetData(hash, &data));
  EXPECT_EQ(bank.Get(7)->GetData(), data);
}

TEST_F(ProgramLibrary, FindsByLabelWordsTagsAndFingerprint) {
  const Library::ProgramPtr snare = ModelProgram(0, 30, 1);
  const Library::ProgramPtr kick = ModelProgram(1, 40, 2);
  const Library::ProgramPtr rim = ModelProgram(2, 50, 3);
  CBank bank;
  bank.Set(0, snare);
  bank.Set(1, kick);
  bank.Set(2, rim);
  ASSERT_TRUE(m_library.Record(bank, SPlace::File("/a.tvx_bank"), 10));
  ASSERT_TRUE(m_library.GetLabels().SetLabel(snare->GetHash(), "Tight Snare 100%"));
  ASSERT_TRUE(m_library.GetLabels().SetLabel(kick->GetHash(), "Deep kick"));
  ASSERT_TRUE(m_library.AddTags(rim->GetHash(), {"snare-ish", "live"}));
  ASSERT_TRUE(m_library.AddTags(kick->GetHash(), {"live"}));

  const std::string s = snare->GetHash().GetFingerprint();
  const std::string k = kick->GetHash().GetFingerprint();
  const std::string r = rim->GetHash().GetFingerprint();
  // Every word must fit, in any case of letters, either anywhere in the label or at the start of a
  // tag. "SNARE" finds the label "Tight Snare 100%" and the tag "snare-ish"; "nare" finds only the
  // label. If "_" stood for any character, "1_0" would match the "100" in that label. A tag filter
  // narrows the search further: "snare" with "LIVE" leaves only the rim.
  const struct {
    const char* search;
    const char* tag;
    std::vector<std::string> found;
  } cases[] = {
      // Labelled first, by label, then the unlabelled.
      {"", "", {k, s, r}},      {"SNARE", "", {s, r}},  {"sna", "", {s, r}},
      {"tight snare", "", {s}}, {"nare", "", {s}},  // inside a label, but no tag begins so
      {"100%", "", {s}},        {"1_0", "", {}},    // LIKE's characters are only themselves
      {"", "live", {k, r}},     {"snare", "LIVE", {r}}, {"deep zzz", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.search) + " / " + c.tag);
    EXPECT_EQ(c.found, Found(c.search, c.tag));
  }
  // The first five characters of a fingerprint serve as a search too.
  EXPECT_EQ(std::vector<std::string>{r}, Found(r.substr(0, 5)));
  // Largest first: 50, 40, 30.
  EXPECT_EQ((std::vector<std::string>{r, k, s}), Found("", "", ESort::kSize));

  Library::CContentHash hash;
  ASSERT_TRUE(m_library.Resolve(k.substr(0, 6), &hash)) << m_library.GetErrorString();
  EXPECT_EQ(kick->GetHash(), hash);
  // An empty text would be the beginning of every fingerprint, so it must be refused rather than
  // resolve to some program.
  EXPECT_FALSE(m_library.Resolve("", &hash));
  EXPECT_FALSE(m_library.Resolve("zz", &hash));
  EXPECT_EQ(CProgramLibrary::kUnknownProgram, m_library.GetResult());
}

TEST_F(ProgramLibrary, AForgottenProgramComesBackWhole) {
  CBank bank;
  bank.Set(4, ModelProgram(4, 30, 1));
  const auto hash = bank.Get(4)->GetHash();
  ASSERT_TRUE(m_library.Record(bank, SPlace::Drum(0, "1"), 10));
  ASSERT_TRUE(m_library.Record(bank, SPlace::File("/b.tvx_bank"), 20));
  ASSERT_TRUE(m_library.AddTags(hash, {"kit"}));
  ASSERT_TRUE(m_library.SetFavourite(hash, true));

  // Takes along what Forget removes; Unforget has nothing else to rebuild the entry from.
  CProgramLibrary::SForgotten forgotten;
  ASSERT_TRUE(m_library.Forget(hash, &forgotten)) << m_library.GetErrorString();
  EXPECT_TRUE(Found("").empty());
  CProgramLibrary::SEntry entry;
  EXPECT_FALSE(m_library.Get(hash, &entry));
  EXPECT_EQ(CProgramLibrary::kUnknownProgram, m_library.GetResult());
  // Forgetting it twice fails, and must leave the filled record alone, since the Unforget below
  // still uses it.
  EXPECT_FALSE(m_library.Forget(hash, &forgotten));

  ASSERT_TRUE(m_library.Unforget(forgotten)) << m_library.GetErrorString();
  ASSERT_TRUE(m_library.Get(hash, &entry));
  EXPECT_TRUE(entry.favourite);
  EXPECT_EQ(std::vector<wxString>{"kit"}, entry.tags);
  EXPECT_EQ(2u, entry.sightings);
  // The old times come back, not the time of the restoring.
  EXPECT_EQ(10, entry.firstSeen);
  EXPECT_EQ(20, entry.lastSeen);
  std::vector<unsigned char> data;
  ASSERT_TRUE(m_library.GetData(hash, &data));
  EXPECT_EQ(bank.Get(4)->GetData(), data);
}

// A change that fails part-way leaves nothing of itself: here the second
// tag is refused before anything is written, and a Rollback of an open
// change takes back every Record in it.
TEST_F(ProgramLibrary, ChangesAreWholeOrNotAtAll) {
  CBank bank;
  bank.Set(0, ModelProgram(0, 30, 1));
  const auto hash = bank.Get(0)->GetHash();
  ASSERT_TRUE(m_library.Record(bank, SPlace::File("/c.tvx_bank"), 10));
  EXPECT_FALSE(m_library.AddTags(hash, {"good", "two words"}));
  EXPECT_EQ(CProgramLibrary::kBadTag, m_library.GetResult());
  CProgramLibrary::SEntry entry;
  ASSERT_TRUE(m_library.Get(hash, &entry));
  EXPECT_TRUE(entry.tags.empty());

  CBank other;
  other.Set(1, ModelProgram(1, 30, 2));
  // Record must join this open change instead of committing on its own, or the Rollback could not
  // take it back.
  ASSERT_TRUE(m_library.Begin());
  ASSERT_TRUE(m_library.Record(other, SPlace::File("/d.tvx_bank"), 20));
  m_library.Rollback();
  // Only the program recorded before Begin is left, and the library still answers after the
  // Rollback.
  EXPECT_EQ(std::vector<std::string>{hash.GetFingerprint()}, Found(""));
}

// A reader of a library of the labels' version before finds no programs and
// changes nothing; a writer brings it up to date: the programs' tables in
// place, its labels kept.
TEST_F(ProgramLibrary, ALabelsLibraryIsMigratedInPlace) {
  // SetUp opened the usual file; this closes it so that the same object can open the old one
  // further down.
  m_library.Close();
  const fs::path path = m_scratch.Path() / "old.sqlite";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    // Made with the same arguments as the program recorded at the end, so both have the same hash
    // and the old label belongs to that program.
    const auto hash = ModelProgram(0, 30, 1)->GetHash();
    const std::string sql =
        std::string(CLabelStore::GetSchemaStep(1)) + CLabelStore::GetSchemaStep(2) +
        "INSERT INTO labels (hash, label) VALUES ('" + hash.ToHex() + "', 'Old snare');";
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
  }
  CProgramLibrary reader;
  // The file has no tables for programs yet. A reader may not add them, so Find has to succeed
  // with an empty list.
  ASSERT_TRUE(reader.Open(ToWx(path), Access::kReadOnly));
  std::vector<CProgramLibrary::SEntry> entries;
  EXPECT_TRUE(reader.Find("", "", ESort::kLabel, 0, &entries)) << reader.GetErrorString();
  EXPECT_TRUE(entries.empty());
  // Closed before the writer changes the tables.
  reader.Close();

  ASSERT_TRUE(m_library.Open(ToWx(path), Access::kReadWrite)) << m_library.GetErrorString();
  CBank bank;
  bank.Set(0, ModelProgram(0, 30, 1));
  ASSERT_TRUE(m_library.Record(bank, SPlace::File("/e.tvx_bank"), 10));
  // Finds the new program by its old label, which shows that the kept labels and the new tables
  // work together.
  ASSERT_TRUE(m_library.Find("old", "", ESort::kLabel, 0, &entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("Old snare", entries[0].label);
}

}  // namespace
