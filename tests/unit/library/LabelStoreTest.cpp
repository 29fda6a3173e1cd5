/*
 * Runs the label store against real SQLite files in a scratch folder and checks the outcome from
 * two sides: through the store's own calls, and through a plain SQLite handle or the bytes on
 * disk. The fixture puts the library two folders deep, and those folders exist only once a test or
 * a writing store makes them. Several tests seed that path by hand with an older schema, a foreign
 * file or a half-done change, and then open a store on it. After a successful write the store is
 * closed before the file is read directly, so that only what stayed on disk counts.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "library/Bank.h"
#include "library/History.h"
#include "library/LabelStore.h"
#include "support/Environment.h"
#include "support/PrivateTempDir.h"
#include "support/ScratchDir.h"
#include "support/library/Programs.h"

namespace {

namespace fs = std::filesystem;
using Library::CContentHash;
using Library::CLabelStore;
using Access = Library::CLabelStore::EAccess;
using TamvexTest::CEnvironment;
using TamvexTest::ToWx;

// SQLite at first hand, for what the store must find or leave.
class CDatabase {
public:
  explicit CDatabase(const fs::path& path) {
    // sqlite3_open makes a missing database but not its folder, so a test that starts a new file
    // creates the parent folder first.
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &m_db)) << path;
  }
  ~CDatabase() { sqlite3_close(m_db); }
  // A copy would close the same handle a second time.
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error))
        << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  // The first column of the first row, as text; "" when there is none.
  std::string Value(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr)) << sql;
    std::string value;
    // A failed prepare leaves the statement null, so the step is skipped, and finalizing null does
    // nothing. An SQL NULL gives "" just as a missing row does; a caller cannot tell the two
    // apart.
    if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      // The text belongs to the statement, so it has to be copied before the finalize below.
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }

private:
  sqlite3* m_db = nullptr;
};

CContentHash Hash(unsigned seed) {
  // The seed goes in twice, as the first argument and as the first data byte, so each small seed
  // gives its own content: seed 7 hashes the bytes {7, 1}.
  return CContentHash::Of(seed, std::vector<unsigned char>{static_cast<unsigned char>(seed), 1});
}

class LabelStore : public ::testing::Test {
protected:
  fs::path Data() const { return m_scratch.Path() / "share"; }
  fs::path Library() const { return Data() / "Tamvex Manager" / "library.sqlite"; }
  wxString Label(CLabelStore& store, const CContentHash& hash) {
    // Starts from a text no test stores, so a GetLabel that succeeds without writing its output
    // shows up. For a program with no label the output must become "".
    wxString label = "unchanged";
    EXPECT_TRUE(store.GetLabel(hash, &label)) << store.GetErrorString();
    return label;
  }
  // A library as the first version made it, with one label.
  void MakeVersion1(const CContentHash& hash, const std::string& label) {
    fs::create_directories(Library().parent_path());
    CDatabase db(Library());
    // The step has to set user_version itself: nothing else here does, and the migration test
    // reads 1 back.
    db.Exec(CLabelStore::GetSchemaStep(1));
    // Names only hash and label; after the migration the row's changed must read 0. The label goes
    // into the SQL as it is, so it must not hold a single quote.
    db.Exec("INSERT INTO labels (hash, label) VALUES ('" + hash.ToHex() + "', '" + label + "')");
  }

  TamvexTest::CScratchDir m_scratch;
};

TEST_F(LabelStore, TheDefaultPlaceFollowsTheXdgRules) {
  // Only an absolute XDG_DATA_HOME is used. The null, the empty and the relative value all fall
  // back to .local/share under HOME.
  const struct {
    const char* data;
    const char* home;
    const char* path;
  } cases[] = {
      {"/data", "/home/u", "/data/Tamvex Manager/library.sqlite"},
      {nullptr, "/home/u", "/home/u/.local/share/Tamvex Manager/library.sqlite"},
      {"", "/home/u", "/home/u/.local/share/Tamvex Manager/library.sqlite"},
      // A relative path is to be ignored.
      {"share", "/home/u", "/home/u/.local/share/Tamvex Manager/library.sqlite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Both objects are named so that they live until the check at the end of this round.
    CEnvironment data("XDG_DATA_HOME", c.data);
    CEnvironment home("HOME", c.home);
    EXPECT_EQ(c.path, CLabelStore::GetDefaultPath());
  }
}

TEST_F(LabelStore, CreatedOnFirstWriteNeverByALook) {
  {
    CLabelStore store;
    // Opening a missing library for reading succeeds and acts as an empty one: labels read as "",
    // and a write is refused with kReadOnly.
    ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadOnly)) << store.GetErrorString();
    EXPECT_EQ("", Label(store, Hash(1)));
    EXPECT_FALSE(store.SetLabel(Hash(1), "Kick"));
    EXPECT_EQ(CLabelStore::kReadOnly, store.GetResult());
  }
  // Not even the outer folder may have been made by the block above.
  EXPECT_FALSE(fs::exists(Data()));

  CLabelStore store;
  // This Open alone makes both folders and the file; no label is set in this part.
  ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
  EXPECT_EQ("Success", store.GetErrorString());
  // Private folders, as the XDG rules ask of folders made for data.
  for (const fs::path& folder : {Data(), Library().parent_path()}) {
    struct stat st {};
    ASSERT_EQ(0, ::stat(folder.c_str(), &st)) << folder;
    // The mask drops the file type bits, leaving the permissions: everything for the owner,
    // nothing for group and others.
    EXPECT_EQ(0700u, st.st_mode & 0777u) << folder;
  }
  ASSERT_TRUE(fs::is_regular_file(Library()));
  store.Close();
  CDatabase db(Library());
  EXPECT_EQ(std::to_string(CLabelStore::kSchemaVersion), db.Value("PRAGMA user_version"));
  EXPECT_EQ(std::to_string(CLabelStore::kApplicationId), db.Value("PRAGMA application_id"));
  // group_concat joins the column names into one string, so an added, missing or renamed column
  // fails the check.
  EXPECT_EQ("hash,label,changed",
            db.Value("SELECT group_concat(name) FROM pragma_table_info('labels')"));
  // Nothing beside the database once it is closed.
  EXPECT_EQ(
      1, std::distance(fs::directory_iterator(Library().parent_path()), fs::directory_iterator()));
}

TEST_F(LabelStore, SetReadChangeAndRemove) {
  CLabelStore store;
  ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
  // Taken before the first write, in whole seconds, so that the stored time can be bounded from
  // both sides at the end.
  const std::time_t before = std::time(nullptr);
  // Blanks at both ends are cut off before storing, while the one between the words stays.
  ASSERT_TRUE(store.SetLabel(Hash(1), "  Kick heavy ")) << store.GetErrorString();
  ASSERT_TRUE(store.SetLabel(Hash(2), wxString::FromUTF8("Große Trommel \\ Raum")))
      << store.GetErrorString();
  EXPECT_EQ("Kick heavy", Label(store, Hash(1)));
  EXPECT_EQ(wxString::FromUTF8("Große Trommel \\ Raum"), Label(store, Hash(2)));
  EXPECT_EQ("", Label(store, Hash(3)));

  // Another program (the window beside tamvex-cli) sees it at once.
  CLabelStore other;
  // Both stores stay open side by side. Neither may hold a lock between calls, or the other's
  // SetLabel would fail, and neither may answer from a remembered label, or the change to "Kick
  // light" would be missed.
  ASSERT_TRUE(other.Open(ToWx(Library()), Access::kReadWrite)) << other.GetErrorString();
  EXPECT_EQ("Kick heavy", Label(other, Hash(1)));
  ASSERT_TRUE(other.SetLabel(Hash(1), "Kick light"));
  EXPECT_EQ("Kick light", Label(store, Hash(1)));

  // Blanks only are trimmed to nothing, and an empty label removes the row instead of storing "":
  // the count at the end is 1, for Hash(2) alone.
  ASSERT_TRUE(store.SetLabel(Hash(1), "   "));
  EXPECT_EQ("", Label(store, Hash(1)));
  EXPECT_EQ("", Label(other, Hash(1)));
  ASSERT_TRUE(store.SetLabel(Hash(1), ""));  // nothing to remove is no failure
  EXPECT_EQ(wxString::FromUTF8("Große Trommel \\ Raum"), Label(other, Hash(2)));
  store.Close();
  other.Close();

  CDatabase db(Library());
  EXPECT_EQ("1", db.Value("SELECT count(*) FROM labels"));
  EXPECT_EQ(Hash(2).ToHex(), db.Value("SELECT hash FROM labels"));
  const long changed = std::stol(db.Value("SELECT changed FROM labels"));
  EXPECT_GE(changed, static_cast<long>(before));
  EXPECT_LE(changed, static_cast<long>(std::time(nullptr)));
}

TEST_F(LabelStore, ALabelFollowsItsProgramIntoAnotherBank) {
  TamvexTest::CPrivateTempDir temp;
  Library::CBank first;
  // The control: another program in the same bank, which gets no label and must still read as ""
  // at the end.
  first.Set(3, TamvexTest::ModelProgram(3));
  first.Set(4, TamvexTest::ModelProgram(4));
  const fs::path firstFile = m_scratch.Path() / "first.tvx_bank";
  ASSERT_TRUE(first.Save(ToWx(firstFile), false)) << first.GetErrorString();

  CLabelStore store;
  ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
  ASSERT_TRUE(store.SetLabel(first.Get(3)->GetHash(), "Snare dry"));

  // Into another bank, another location and another bank code, saved and
  // read again: the label is found by the program's content alone.
  Library::CBank second(0x45);
  Library::CHistory history;
  ASSERT_EQ(Library::CHistory::kDone, history.Copy(first, 3, second, 17));
  const fs::path secondFile = m_scratch.Path() / "second.tvx_bank";
  ASSERT_TRUE(second.Save(ToWx(secondFile), false)) << second.GetErrorString();
  // Shares nothing with second but the file, so the hash asked for below comes from what was saved
  // and loaded.
  Library::CBank loaded;
  ASSERT_TRUE(loaded.Load(ToWx(secondFile))) << loaded.GetErrorString();
  ASSERT_TRUE(loaded.Get(17));
  EXPECT_EQ("Snare dry", Label(store, loaded.Get(17)->GetHash()));
  EXPECT_EQ("", Label(store, first.Get(4)->GetHash()));
}

// A library of the version before: read as it is by a reader, brought up to
// date by a writer, its labels kept.
TEST_F(LabelStore, AnOlderLibraryIsReadAndMigrated) {
  MakeVersion1(Hash(7), "Old kick");
  {
    CLabelStore reader;
    ASSERT_TRUE(reader.Open(ToWx(Library()), Access::kReadOnly)) << reader.GetErrorString();
    EXPECT_EQ("Old kick", Label(reader, Hash(7)));
  }
  // The reader must not have migrated the file. The temporary closes its handle at the end of this
  // statement, before the writer opens.
  EXPECT_EQ("1", CDatabase(Library()).Value("PRAGMA user_version"));

  CLabelStore store;
  ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
  EXPECT_EQ("Old kick", Label(store, Hash(7)));
  ASSERT_TRUE(store.SetLabel(Hash(8), "New snare")) << store.GetErrorString();
  store.Close();

  CDatabase db(Library());
  EXPECT_EQ(std::to_string(CLabelStore::kSchemaVersion), db.Value("PRAGMA user_version"));
  // When an old label was set is not known, so the migration gives it 0; only a label written
  // afterwards carries a time.
  EXPECT_EQ("0", db.Value("SELECT changed FROM labels WHERE label = 'Old kick'"));
  EXPECT_NE("0", db.Value("SELECT changed FROM labels WHERE label = 'New snare'"));
}

// Neither a newer library nor a file that is not ours is touched.
TEST_F(LabelStore, WhatIsNotALibraryOfThisVersionIsLeftAlone) {
  const struct {
    const char* name;
    // Writes the file under test; the loop has already made its folder and removed what the case
    // before left.
    std::function<void(const fs::path&)> make;
    CLabelStore::EResult result;
    const char* reason;
  } cases[] = {
      {"a newer version",
       [](const fs::path& path) {
         CDatabase db(path);
         db.Exec(CLabelStore::GetSchemaStep(1));
         db.Exec(CLabelStore::GetSchemaStep(2));
         // The first two steps make a genuine library and only the number is then raised past
         // kSchemaVersion, so the number alone must stop the store.
         db.Exec("PRAGMA user_version = " + std::to_string(CLabelStore::kSchemaVersion + 1));
       },
       CLabelStore::kNewerVersion, "Made by a newer version of Tamvex Manager"},
      {"another program's database",
       [](const fs::path& path) {
         CDatabase db(path);
         // A labels table with fitting column names is not enough: the application_id differs.
         db.Exec("PRAGMA application_id = 42; CREATE TABLE labels (hash, label)");
       },
       CLabelStore::kNotALibrary, "Not a library of Tamvex Manager"},
      {"a database without a version of its own",
       [](const fs::path& path) { CDatabase(path).Exec("CREATE TABLE notes (text)"); },
       CLabelStore::kNotALibrary, "Not a library of Tamvex Manager"},
      {"a version below zero",
       [](const fs::path& path) {
         // SQLite keeps user_version as a signed number, so -1 can really stand in a file. It must
         // not be taken for an old version to migrate.
         CDatabase(path).Exec("PRAGMA application_id = 1417038946; PRAGMA user_version = -1");
       },
       CLabelStore::kNotALibrary, "Not a library of Tamvex Manager"},
      {"a text file",
       [](const fs::path& path) { TamvexTest::WriteBytes(path, std::string(2000, 'x')); },
       CLabelStore::kNotALibrary, "Not a library of Tamvex Manager"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Data());
    fs::create_directories(Library().parent_path());
    c.make(Library());
    // Taken before either attempt and compared after both, so even a changed header byte would be
    // noticed.
    const std::string bytes = TamvexTest::ReadBytes(Library());
    // Opening for writing must refuse with the same result and text as opening for reading, and
    // must not replace or migrate the file.
    for (const Access access : {Access::kReadOnly, Access::kReadWrite}) {
      CLabelStore store;
      EXPECT_FALSE(store.Open(ToWx(Library()), access));
      EXPECT_EQ(c.result, store.GetResult());
      EXPECT_EQ("Unable to open library " + Library().string() + ": " + c.reason,
                store.GetErrorString());
      wxString label;
      // After a failed Open the store has no library, and both calls must fail rather than act on
      // a half-open one.
      EXPECT_FALSE(store.GetLabel(Hash(1), &label));
      EXPECT_FALSE(store.SetLabel(Hash(1), "x"));
    }
    EXPECT_EQ(bytes, TamvexTest::ReadBytes(Library()));
  }

  // Nothing to open where a folder stands.
  fs::remove_all(Data());
  // Makes a folder at the path of the database file itself.
  fs::create_directories(Library());
  CLabelStore store;
  EXPECT_FALSE(store.Open(ToWx(Library()), Access::kReadOnly));
  EXPECT_EQ("Unable to open library " + Library().string() + ": Not a regular file",
            store.GetErrorString());
  // The same store is opened again after a failure, so a failed Open has to leave it fit for
  // another try.
  EXPECT_FALSE(store.Open(ToWx(Library()), Access::kReadWrite));
  EXPECT_EQ(CLabelStore::kCannotOpen, store.GetResult());
  // Nor where the folder would have to be.
  fs::remove_all(Data());
  fs::create_directories(m_scratch.Path());
  // A plain file now stands where the outer folder belongs, so the folders cannot be made.
  TamvexTest::WriteBytes(Data(), "a file");
  EXPECT_FALSE(store.Open(ToWx(Library()), Access::kReadWrite));
  EXPECT_EQ("Unable to open library " + Library().string() + ": Not a folder",
            store.GetErrorString());
}

// A step that fails takes the whole migration back: the file stays as it
// was, and the reason is SQLite's own.
TEST_F(LabelStore, AMigrationThatFailsChangesNothing) {
  fs::create_directories(Library().parent_path());
  {
    CDatabase db(Library());
    // The id and version 1 are enough for the file to be taken for an old library, so the
    // migration starts. It then fails because there is no labels table to change.
    db.Exec("PRAGMA application_id = 1417038946; PRAGMA user_version = 1");
    db.Exec("CREATE TABLE notes (text)");
  }
  CLabelStore store;
  EXPECT_FALSE(store.Open(ToWx(Library()), Access::kReadWrite));
  EXPECT_EQ(CLabelStore::kWriteFailed, store.GetResult());
  // SQLite words this with a small "n"; the store raises the first letter.
  EXPECT_EQ("Unable to open library " + Library().string() + ": No such table: labels",
            store.GetErrorString());
  CDatabase db(Library());
  EXPECT_EQ("1", db.Value("PRAGMA user_version"));
  // sqlite_master lists what the database holds, so a table made by a part of the migration would
  // appear beside notes.
  EXPECT_EQ("notes", db.Value("SELECT group_concat(name) FROM sqlite_master"));
}

TEST_F(LabelStore, ALabelIsOneLineOfText) {
  // The length is measured after trimming: 100 characters with a blank at each end are 102 as
  // given and still pass, while 101 without blanks do not. The empty label is valid because it
  // means removal. U+202E is refused since it reverses the order in which the text after it is
  // shown, and U+009B is a control character beyond ASCII.
  const struct {
    wxString label;
    bool ok;
  } cases[] = {
      {"Kick heavy", true},
      {wxString::FromUTF8("Größe \\ Ærø 鼓"), true},
      {wxString(100, 'x'), true},
      {" " + wxString(100, 'x') + " ", true},
      {"", true},
      {wxString(101, 'x'), false},
      {"tab\there", false},
      {"two\nlines", false},
      {"esc\x1b[2J", false},
      {wxString::FromUTF8("back\u202Ewards"), false},
      {wxString::FromUTF8("c1 \u009B"), false},
  };
  CLabelStore store;
  ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.utf8_str().data());
    // Preset so that a valid label is seen to clear the reason, not merely to leave it alone.
    wxString why = "unchanged";
    EXPECT_EQ(c.ok, CLabelStore::CheckLabel(c.label, &why));
    // SetLabel has to judge just as CheckLabel does, and its error text below must end in the same
    // reason.
    EXPECT_EQ(c.ok, store.SetLabel(Hash(1), c.label)) << store.GetErrorString();
    if (c.ok) {
      EXPECT_EQ("", why);
      EXPECT_EQ(CLabelStore::Tidy(c.label), Label(store, Hash(1)));
    } else {
      EXPECT_EQ(CLabelStore::kBadLabel, store.GetResult());
      EXPECT_EQ("Unable to write library " + Library().string() + ": " + why,
                store.GetErrorString());
    }
  }
  wxString why;
  EXPECT_FALSE(CLabelStore::CheckLabel(wxString(101, 'x'), &why));
  EXPECT_EQ("Label too long (101 characters, max is 100)", why);
  EXPECT_FALSE(CLabelStore::CheckLabel("a\tb", &why));
  EXPECT_EQ("Label holds a control character or a line break", why);
}

}  // namespace

// What a writer that died in the middle of a change leaves: the database
// with some of the change in it and the journal that undoes it, caught by
// copying both while a transaction holds pages it had to spill.
class LabelStoreAfterACrash : public LabelStore {
protected:
  void SetUp() override {
    {
      // The inner scope closes the store, so the file is complete before it is copied.
      CLabelStore store;
      ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
      ASSERT_TRUE(store.SetLabel(Hash(1), "Kick"));
    }
    // The change runs on a copy outside the library's folder, so that folder holds only the two
    // files set up below.
    const fs::path live = m_scratch.Path() / "live.sqlite";
    fs::copy_file(Library(), live);
    CDatabase db(live);
    // With room for about one page, SQLite must write changed pages to the file before any commit.
    // The 400 rows below hold 154 characters each, some 61,600 in all, far more than fits. With a
    // large cache the file could still be unchanged, and there would be nothing to roll back.
    db.Exec("PRAGMA cache_size = 1");
    db.Exec("BEGIN");
    // Changes the one real label, so a change not rolled back would read "Snare" instead of
    // "Kick".
    db.Exec("UPDATE labels SET label = 'Snare'");
    for (int i = 0; i < 400; ++i) {
      // Pads the counter with zeros to 64 digits, so each row gets its own hash.
      db.Exec("INSERT INTO labels (hash, label) VALUES (printf('%064d', " + std::to_string(i) +
              "), '" + std::string(90, 'x') + "')");
    }
    // Without a journal the tests below would prove nothing, so the setup stops here.
    ASSERT_TRUE(fs::exists(live.string() + "-journal"));
    fs::copy_file(live, Library(), fs::copy_options::overwrite_existing);
    // SQLite finds a journal by name, the database's path plus "-journal", so the copy has to take
    // the library's name.
    fs::copy_file(live.string() + "-journal", Journal());
    // Only after both copies: this undoes the change in the live file and ends its journal.
    db.Exec("ROLLBACK");
  }
  fs::path Journal() const { return Library().string() + "-journal"; }
};

// A reader, which may not write, still reads the library as it was before
// the change (the change is rolled back) and leaves only the database.
TEST_F(LabelStoreAfterACrash, AReaderRollsTheChangeBack) {
  {
    CLabelStore store;
    ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadOnly)) << store.GetErrorString();
    EXPECT_EQ("Kick", Label(store, Hash(1)));
    EXPECT_FALSE(store.SetLabel(Hash(1), "Tom"));
    EXPECT_EQ(CLabelStore::kReadOnly, store.GetResult());
  }
  // Once the journal has been played back it must go, or the next opening would find it again.
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_EQ(
      1, std::distance(fs::directory_iterator(Library().parent_path()), fs::directory_iterator()));
  CDatabase db(Library());
  // The 400 added rows are gone; only the label set before the change is left.
  EXPECT_EQ("1", db.Value("SELECT count(*) FROM labels"));
  // Pages put back only in part could still give the right count, so the structure of the whole
  // file is checked too.
  EXPECT_EQ("ok", db.Value("PRAGMA integrity_check"));
}

TEST_F(LabelStoreAfterACrash, AWriterRollsTheChangeBackAndGoesOn) {
  CLabelStore store;
  ASSERT_TRUE(store.Open(ToWx(Library()), Access::kReadWrite)) << store.GetErrorString();
  EXPECT_EQ("Kick", Label(store, Hash(1)));
  // A write straight after the recovery shows that no lock or open change was left behind.
  EXPECT_TRUE(store.SetLabel(Hash(2), "Tom")) << store.GetErrorString();
  EXPECT_EQ("Tom", Label(store, Hash(2)));
}
