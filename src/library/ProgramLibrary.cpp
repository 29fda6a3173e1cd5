/*
 * Keeps programs, keyed by content hash, in SQLite tables on the connection a CLabelStore owns,
 * with their tags, a favourite mark and where and when they were seen. Reading calls go through
 * Readable and changes through Change, which runs them in a transaction or joins the one already
 * open. PlaceId and ProgramId turn places and hashes into row ids, where 0 means the program is
 * not there. SQL failures are noted in the store and refusals in m_ownResult, which GetResult
 * looks at first. Find searches rows that LoadRows holds in memory; the other readers query the
 * tables. Open comes first, as it also finds out whether the tables exist.
 */
#include "library/ProgramLibrary.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/PrintableName.h"

namespace Library {

namespace {

// The test of the first eight bytes follows from the test of the whole hash and does not change
// the result. SQLite can use an index on an expression only where the query spells the same
// expression, so keep the substr as it is.
constexpr const char* kSelectProgram =
    "SELECT id FROM programs WHERE substr(hash, 1, 8) = substr(?1, 1, 8) AND hash = ?1";
constexpr const char* kInsertProgram =
    "INSERT INTO programs (hash, extra, data, first_seen, last_seen, favourite) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
// A sighting of an older time (an import of an old backup) leaves the times
// as far apart as they were.
constexpr const char* kSeenAgain =
    "UPDATE programs SET last_seen = max(last_seen, ?2), first_seen = min(first_seen, ?2) "
    "WHERE id = ?1";
constexpr const char* kSelectPlace = "SELECT id FROM places WHERE bank = ?1 AND name = ?2";
constexpr const char* kInsertPlace = "INSERT INTO places (bank, name) VALUES (?1, ?2)";
// One row per program, place and location: seeing it there again only moves the time on, and an
// older time changes nothing. The conflict target needs a unique index or primary key on exactly
// these three columns, or the statement cannot be prepared.
constexpr const char* kUpsertSighting =
    "INSERT INTO sightings (program, place, location, seen) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (program, place, location) DO UPDATE SET seen = max(seen, excluded.seen)";
// Labels are keyed by the hash as lower-case hex text and programs by its bytes; hex() gives
// capitals, hence lower(). The left join keeps a program without a label, whose label column is
// then NULL.
constexpr const char* kSelectEntry =
    "SELECT p.extra, length(p.data), p.first_seen, p.last_seen, p.favourite, l.label, "
    "(SELECT count(*) FROM sightings s WHERE s.program = p.id) "
    "FROM programs p LEFT JOIN labels l ON l.hash = lower(hex(p.hash)) WHERE p.id = ?1";
constexpr const char* kSelectData = "SELECT data FROM programs WHERE id = ?1";
constexpr const char* kSelectSightings =
    "SELECT pl.bank, pl.name, s.location, s.seen FROM sightings s "
    "JOIN places pl ON pl.id = s.place WHERE s.program = ?1 "
    "ORDER BY s.seen DESC, pl.bank, pl.name, s.location";
constexpr const char* kSelectTags = "SELECT tag FROM tags WHERE program = ?1 ORDER BY tag";
// A tag the program already has is ignored, not an error. This and kDeleteTag take the same two
// values in the same order, so that ChangeTags can run either.
constexpr const char* kInsertTag = "INSERT OR IGNORE INTO tags (program, tag) VALUES (?1, ?2)";
constexpr const char* kDeleteTag = "DELETE FROM tags WHERE program = ?1 AND tag = ?2";
constexpr const char* kSetFavourite = "UPDATE programs SET favourite = ?2 WHERE id = ?1";
constexpr const char* kDeleteTags = "DELETE FROM tags WHERE program = ?1";
constexpr const char* kDeleteSightings = "DELETE FROM sightings WHERE program = ?1";
constexpr const char* kDeleteProgram = "DELETE FROM programs WHERE id = ?1";
// Blobs compare byte by byte, so the hashes with a given prefix lie between its lowest and highest
// completion. Two rows are enough to tell a unique prefix from an ambiguous one.
constexpr const char* kSelectPrefix =
    "SELECT hash FROM programs WHERE substr(hash, 1, 8) BETWEEN substr(?1, 1, 8) AND "
    "substr(?2, 1, 8) AND hash BETWEEN ?1 AND ?2 LIMIT 2";

std::string Utf8(const wxString& text) {
  return std::string(text.utf8_str());
}

// NULL, such as the label of a program without one, becomes an empty string. The text is asked for
// before its length, so that the length is that of the UTF-8 form.
wxString FromColumn(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (!text) {
    return wxString();
  }
  return wxString::FromUTF8(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// The 32 bytes of a hash column.
CContentHash HashFromColumn(sqlite3_stmt* statement, int column) {
  CContentHash hash;
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
  // A NULL or a blob of another length gives a default-constructed hash, not an error.
  if (!bytes || sqlite3_column_bytes(statement, column) != static_cast<int>(CContentHash::kSize)) {
    return hash;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t b = 0; b < CContentHash::kSize; ++b) {
    // High half first: the byte 0x3A becomes "3a".
    hex += kDigits[bytes[b] >> 4];
    hex += kDigits[bytes[b] & 0xF];
  }
  (void)CContentHash::FromHex(hex, &hash);
  return hash;
}

// From 1 to 64 digits in either case. The upper limit matters to PrefixRange, which subtracts the
// length from 64 in unsigned arithmetic.
bool IsHex(const std::string& text) {
  return !text.empty() && text.size() <= 2 * CContentHash::kSize &&
         text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The range of hashes that begin with these hex digits: padded with 0 and
// with f to the whole hash.
void PrefixRange(std::string prefix, CContentHash* low, CContentHash* high) {
  std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The prefix "3A" gives 3a followed by 62 zeros as low and 3a followed by 62 f's as high; with
  // all 64 digits nothing is padded and both ends are the same hash. Needs a prefix that passed
  // IsHex.
  const size_t digits = 2 * CContentHash::kSize;
  (void)CContentHash::FromHex(prefix + std::string(digits - prefix.size(), '0'), low);
  (void)CContentHash::FromHex(prefix + std::string(digits - prefix.size(), 'f'), high);
}

}  // namespace

// A prepared statement of the library's cache, reset and cleared of its
// values when it goes out of scope, so that it holds no lock meanwhile.
class CProgramLibrary::CStatement {
public:
  // A failure to prepare is not returned: the statement stays null, and callers test it with
  // operator bool before they bind or step, then report through Failed. A null db gives a null
  // statement too.
  CStatement(sqlite3* db, const char* sql) : m_statement(nullptr) {
    if (db) {
      static_cast<void>(
          sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr));
    }
  }
  // Finalizing ends a read that was not stepped to its end; for a null statement it does nothing.
  // Where a statement must be over before the next one starts, its scope has to end first, as in
  // PlaceId.
  ~CStatement() { sqlite3_finalize(m_statement); }
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  explicit operator bool() const { return m_statement != nullptr; }
  sqlite3_stmt* Get() const { return m_statement; }
  // Also takes the unsigned 32-bit extra value, which 64 bits hold without a change of sign.
  void Bind(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
  void Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller may pass a temporary, as
    // ChangeTags does with Utf8(tag).
    sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  void Bind(int index, const CContentHash& hash) {
    sqlite3_bind_blob(m_statement, index, hash.GetBytes().data(),
                      static_cast<int>(hash.GetBytes().size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int index, const std::vector<unsigned char>& data) {
    // A blob of no bytes is still a blob, not NULL.
    static const unsigned char kNone = 0;
    sqlite3_bind_blob(m_statement, index, data.empty() ? &kNone : data.data(),
                      static_cast<int>(data.size()), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(m_statement); }
  // Steps to the end: true when it ran through.
  bool Run() { return Step() == SQLITE_DONE; }
  int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
  sqlite3_stmt* m_statement;
};

// The bank counts from 0 here and in the table; Describe adds 1, so bank 2 reads "bank 3 of the
// drum".
CProgramLibrary::SPlace CProgramLibrary::SPlace::Drum(unsigned bank, const wxString& software) {
  SPlace place;
  place.bank = static_cast<int>(bank);
  place.name = software;
  return place;
}

CProgramLibrary::SPlace CProgramLibrary::SPlace::File(const wxString& path) {
  SPlace place;
  wxFileName name(path);
  // Places are told apart by their name, so a relative path is made absolute: otherwise one file
  // would be several places, depending on the working directory.
  name.MakeAbsolute();
  place.name = name.GetFullPath();
  return place;
}

wxString CProgramLibrary::SPlace::Describe() const {
  if (!IsDrum()) {
    return Ivra::FileSystem::PrintableName(name);
  }
  wxString text = wxString::Format("bank %d of the drum", bank + 1);
  if (!name.empty()) {
    text += " (software " + Ivra::FileSystem::PrintableName(name) + ")";
  }
  return text;
}

// An empty path means the default library. Returns true also for a read-only library whose file
// does not exist; the store then has no connection, m_hasPrograms stays false and the lookups find
// nothing.
bool CProgramLibrary::Open(const wxString& path, EAccess access) {
  m_ownResult = 0;
  m_hasPrograms = false;
  if (!m_store.Open(path.empty() ? CLabelStore::GetDefaultPath() : path, access)) {
    return false;
  }
  // A reader of a library from before the programs were kept finds none.
  if (m_store.m_db) {
    // Asked once per Open, and HasPrograms goes by the answer from then on. Without it, a query on
    // a library that lacks the table would fail to prepare and look like a read error.
    CStatement tables(m_store.m_db,
                      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'programs'");
    m_hasPrograms = tables && tables.Step() == SQLITE_ROW;
  }
  return true;
}

void CProgramLibrary::Close() {
  m_store.Close();
}

// A refusal by this class hides the store's result, which is why Readable and Writable clear both
// before a call starts. GetErrorString chooses in the same way, so that code and words belong
// together.
int CProgramLibrary::GetResult() const {
  return m_ownResult != 0 ? m_ownResult : m_store.GetResult();
}

wxString CProgramLibrary::GetErrorString() const {
  return m_ownResult != 0 ? m_ownError : m_store.GetErrorString();
}

// Starts a reading call by forgetting the failure of the one before. It passes when the library is
// open but has no file yet, so a caller has to ask HasPrograms, directly or through ProgramId,
// before it queries the tables.
bool CProgramLibrary::Readable() {
  m_ownResult = 0;
  m_store.m_result = CLabelStore::kOk;
  m_store.m_error = "Success";
  if (!m_store.m_open) {
    return m_store.Fail(CLabelStore::kCannotOpen, "read", "Not open");
  }
  return true;
}

bool CProgramLibrary::HasPrograms() const {
  return m_store.m_db && m_hasPrograms;
}

// Stricter than Readable: it also wants a connection and write access. A library that is not open
// gives kReadOnly as well; only the words tell the two apart.
bool CProgramLibrary::Writable() {
  m_ownResult = 0;
  m_store.m_result = CLabelStore::kOk;
  m_store.m_error = "Success";
  if (!m_store.m_open || !m_store.m_db || m_store.m_access != EAccess::kReadWrite) {
    return m_store.Fail(CLabelStore::kReadOnly, "write",
                        m_store.m_open ? "Opened for reading only" : "Not open");
  }
  return true;
}

// The word chooses the result: "read" gives kReadFailed, anything else kWriteFailed. Callers
// return its value as their own failure. As a return value is worked out before locals are
// destroyed, the error is noted while the failed statement still exists.
bool CProgramLibrary::Failed(const wxString& what) {
  return m_store.FailSql(what == "read" ? CLabelStore::kReadFailed : CLabelStore::kWriteFailed,
                         what);
}

// For a call turned down without an SQL error. The result must not be 0, which GetResult takes to
// mean that there was no refusal.
bool CProgramLibrary::Refuse(int result, const wxString& reason) {
  m_ownResult = result;
  m_ownError = reason;
  return false;
}

// Runs change whole or not at all. The callable returns false once it has noted a failure. If a
// transaction is already open, the work joins it and is neither committed nor rolled back here:
// whoever began it decides, and has to roll back to undo the steps done before a failure.
template <typename F>
bool CProgramLibrary::Change(F change) {
  if (!Writable()) {
    return false;
  }
  // Autocommit is off while a transaction is open, so a non-zero value means that this call has to
  // begin, and later end, its own.
  const bool own = sqlite3_get_autocommit(m_store.m_db) != 0;
  if (own && !m_store.Begin()) {
    return false;
  }
  if (!change()) {
    if (own) {
      // The failure's words stay those of the step that failed.
      const int result = m_ownResult;
      const wxString ownError = m_ownError;
      const CLabelStore::EResult storeResult = m_store.m_result;
      const wxString storeError = m_store.m_error;
      m_store.Rollback();
      m_ownResult = result;
      m_ownError = ownError;
      m_store.m_result = storeResult;
      m_store.m_error = storeError;
    }
    return false;
  }
  // In a joined transaction success only means that the steps ran; they last once the outer one is
  // committed.
  return !own || m_store.Commit();
}

// Finds the row of a place or makes it. Called only inside Change, so no other writer can add the
// same place between the look and the insert; for the same reason a failed select counts as a
// write failure.
bool CProgramLibrary::PlaceId(const SPlace& place, int64_t* id) {
  const std::string name = Utf8(place.name);
  {
    CStatement select(m_store.m_db, kSelectPlace);
    if (!select) {
      return Failed("write");
    }
    select.Bind(1, place.bank);
    select.Bind(2, name);
    const int rc = select.Step();
    if (rc == SQLITE_ROW) {
      *id = select.Int(0);
      return true;
    }
    if (rc != SQLITE_DONE) {
      return Failed("write");
    }
  }
  CStatement insert(m_store.m_db, kInsertPlace);
  if (!insert) {
    return Failed("write");
  }
  insert.Bind(1, place.bank);
  insert.Bind(2, name);
  if (!insert.Run()) {
    return Failed("write");
  }
  *id = sqlite3_last_insert_rowid(m_store.m_db);
  return true;
}

// Not finding the program is a success with *id 0, which no row has, as SQLite numbers rows from 1
// by itself. False means an SQL error. KnownProgramId is the variant that refuses an unknown hash.
bool CProgramLibrary::ProgramId(const CContentHash& hash, int64_t* id) {
  *id = 0;
  if (!HasPrograms()) {
    return true;
  }
  CStatement select(m_store.m_db, kSelectProgram);
  if (!select) {
    return Failed("read");
  }
  select.Bind(1, hash);
  const int rc = select.Step();
  if (rc == SQLITE_ROW) {
    *id = select.Int(0);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE || Failed("read");
}

// Stores the payload only the first time a hash is seen, then notes the sighting. A new program
// held in two locations of a bank counts once as added and once as known, and leaves one program
// row with two sightings. The counts rise as the steps run, not at the commit, so they are valid
// only if the whole call succeeds.
bool CProgramLibrary::RecordOne(const CProgram& program, unsigned location, int64_t place,
                                int64_t when, SCounts* counts) {
  int64_t id = 0;
  if (!ProgramId(program.GetHash(), &id)) {
    return false;
  }
  if (id == 0) {
    CStatement insert(m_store.m_db, kInsertProgram);
    if (!insert) {
      return Failed("write");
    }
    insert.Bind(1, program.GetHash());
    insert.Bind(2, program.GetExtra());
    insert.BindBlob(3, program.GetData());
    insert.Bind(4, when);
    insert.Bind(5, when);
    insert.Bind(6, 0);
    if (!insert.Run()) {
      return Failed("write");
    }
    id = sqlite3_last_insert_rowid(m_store.m_db);
    ++counts->added;
  } else {
    // With a first time of 100 and a last of 200, a sighting at 250 gives 100 and 250, one at 50
    // gives 50 and 200, and one at 150 changes neither.
    CStatement again(m_store.m_db, kSeenAgain);
    if (!again) {
      return Failed("write");
    }
    again.Bind(1, id);
    again.Bind(2, when);
    if (!again.Run()) {
      return Failed("write");
    }
    ++counts->known;
  }
  CStatement sighting(m_store.m_db, kUpsertSighting);
  if (!sighting) {
    return Failed("write");
  }
  sighting.Bind(1, id);
  sighting.Bind(2, place);
  sighting.Bind(3, location);
  sighting.Bind(4, when);
  return sighting.Run() || Failed("write");
}

// Records a whole bank in one transaction, so a failure at a late location leaves nothing of the
// earlier ones. The counts are added to, not set to zero, so a caller can sum up several banks;
// null is allowed.
bool CProgramLibrary::Record(const CBank& bank, const SPlace& place, int64_t when,
                             SCounts* counts) {
  SCounts local;
  SCounts* total = counts ? counts : &local;
  return Change([&] {
    int64_t id = 0;
    if (!PlaceId(place, &id)) {
      return false;
    }
    for (unsigned location = 0; location < CBank::kLocations; ++location) {
      const ProgramPtr& program = bank.Get(location);
      // An empty location holds a null pointer and is passed over. The place is recorded even if
      // the whole bank is empty.
      if (program && !RecordOne(*program, location, id, when, total)) {
        return false;
      }
    }
    return true;
  });
}

bool CProgramLibrary::Record(const CProgram& program, unsigned location, const SPlace& place,
                             int64_t when, SCounts* counts) {
  SCounts local;
  return Change([&] {
    int64_t id = 0;
    return PlaceId(place, &id) && RecordOne(program, location, id, when, counts ? counts : &local);
  });
}

// Replaces what the vector held; the tags come sorted. Expects an id that ProgramId found and a
// connection with the tables.
bool CProgramLibrary::ReadTags(int64_t id, std::vector<wxString>* tags) {
  tags->clear();
  CStatement select(m_store.m_db, kSelectTags);
  if (!select) {
    return Failed("read");
  }
  select.Bind(1, id);
  int rc = SQLITE_ROW;
  while ((rc = select.Step()) == SQLITE_ROW) {
    tags->push_back(FromColumn(select.Get(), 0));
  }
  return rc == SQLITE_DONE || Failed("read");
}

// Fills m_rows with one row per program, along with the lower-case UTF-8 forms that Find compares,
// unless the rows in memory are still current.
bool CProgramLibrary::LoadRows() {
  // Another connection's commit moves the data version on; this one's own
  // changes (Record, the labels) move its change count on.
  int64_t version = 0;
  {
    CStatement pragma(m_store.m_db, "PRAGMA data_version");
    if (!pragma || pragma.Step() != SQLITE_ROW) {
      return Failed("read");
    }
    version = pragma.Int(0);
  }
  // Both marks are taken before the rows are read. If another program commits in between, the rows
  // are newer than the mark and are read once more next time; taken afterwards, the mark could
  // hide that change for good.
  const int64_t changes = sqlite3_total_changes64(m_store.m_db);
  if (m_rowsLoaded && version == m_rowsVersion && changes == m_rowsChanges) {
    return true;
  }
  m_rows.clear();
  // Cleared before the first step that can fail, so that a half-filled list is not taken for a
  // complete one by the next call.
  m_rowsLoaded = false;
  CStatement select(m_store.m_db,
                    "SELECT p.id, p.hash, p.extra, length(p.data), p.first_seen, p.last_seen, "
                    "p.favourite, l.label, (SELECT count(*) FROM sightings s WHERE s.program = "
                    "p.id) FROM programs p LEFT JOIN labels l ON l.hash = lower(hex(p.hash)) "
                    "ORDER BY p.id");
  if (!select) {
    return Failed("read");
  }
  int rc = SQLITE_ROW;
  while ((rc = select.Step()) == SQLITE_ROW) {
    SRow row;
    row.id = select.Int(0);
    row.entry.hash = HashFromColumn(select.Get(), 1);
    row.hex = row.entry.hash.ToHex();
    row.entry.extra = static_cast<uint32_t>(select.Int(2));
    row.entry.size = static_cast<uint32_t>(select.Int(3));
    row.entry.firstSeen = select.Int(4);
    row.entry.lastSeen = select.Int(5);
    row.entry.favourite = select.Int(6) != 0;
    row.entry.label = FromColumn(select.Get(), 7);
    row.entry.sightings = static_cast<unsigned>(select.Int(8));
    // Find lowers the search words in the same way, which makes the match independent of case.
    row.label = Utf8(row.entry.label.Lower());
    m_rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    m_rows.clear();
    return Failed("read");
  }
  CStatement tags(m_store.m_db, "SELECT program, tag FROM tags ORDER BY program, tag");
  if (!tags) {
    return Failed("read");
  }
  // Walks both lists in one pass. With rows 3, 5 and 9 and tags for 5, 5 and 9, the position goes
  // to 5, stays there for the second tag and moves on to 9. It never goes back, so both queries
  // must keep their ORDER BY.
  size_t at = 0;
  while ((rc = tags.Step()) == SQLITE_ROW) {
    const int64_t id = tags.Int(0);
    // Both are in the order of the ids.
    while (at < m_rows.size() && m_rows[at].id < id) {
      ++at;
    }
    // A tag whose program is not among the rows, such as one added between the two queries, is
    // skipped.
    if (at < m_rows.size() && m_rows[at].id == id) {
      const wxString tag = FromColumn(tags.Get(), 1);
      m_rows[at].entry.tags.push_back(tag);
      m_rows[at].tags.push_back(Utf8(tag.Lower()));
    }
  }
  if (rc != SQLITE_DONE) {
    m_rows.clear();
    return Failed("read");
  }
  m_rowsLoaded = true;
  m_rowsVersion = version;
  m_rowsChanges = changes;
  return true;
}

// A program is found if it has the given tag, compared whole, and if each word of the search
// matches its label, hash or tags. An empty tag or search leaves out that condition, and a limit
// of 0 means no limit.
bool CProgramLibrary::Find(const wxString& search, const wxString& tag, ESort sort, size_t limit,
                           std::vector<SEntry>* entries) {
  entries->clear();
  if (!Readable()) {
    return false;
  }
  if (!HasPrograms()) {
    return true;  // no library yet
  }
  // Searched in memory, as fast as the user types: the rows are read once
  // and again only when the library has changed since.
  if (!LoadRows()) {
    return false;
  }
  std::vector<std::string> words;
  // With only blanks as delimiters the tokenizer yields no empty tokens, so double or trailing
  // blanks add no word.
  wxStringTokenizer tokens(search.Lower(), " \t");
  while (tokens.HasMoreTokens()) {
    words.push_back(Utf8(tokens.GetNextToken()));
  }
  const std::string wanted = Utf8(tag.Lower());
  // Points into m_rows, which must not change until the entries are copied out below.
  std::vector<const SRow*> found;
  for (const SRow& row : m_rows) {
    if (!wanted.empty() && std::find(row.tags.begin(), row.tags.end(), wanted) == row.tags.end()) {
      continue;
    }
    bool all = true;
    for (const std::string& word : words) {
      // The word may stand anywhere in the label, but must begin the hash or a tag: "3a" finds the
      // label "Kit 3A" and a hash that starts with 3a, not one that has it further on. A word
      // longer than the text compared does not match.
      const bool matches =
          row.label.find(word) != std::string::npos || row.hex.compare(0, word.size(), word) == 0 ||
          std::any_of(row.tags.begin(), row.tags.end(), [&word](const std::string& t) {
            return t.compare(0, word.size(), word) == 0;
          });
      if (!matches) {
        all = false;
        break;
      }
    }
    if (all) {
      found.push_back(&row);
    }
  }
  // A strict order, as the sort requires. Equal keys fall through to the hash, which keeps the
  // result the same from call to call, since partial_sort does not preserve the order of equals.
  const auto before = [sort](const SRow* a, const SRow* b) {
    switch (sort) {
      case ESort::kLabel:
        // Exactly one of the two has no label here, and the labelled one goes first. If both have
        // none, the hash decides.
        if (a->label.empty() != b->label.empty()) {
          return b->label.empty();
        }
        if (a->label != b->label) {
          return a->label < b->label;
        }
        break;
      case ESort::kLastSeen:
        if (a->entry.lastSeen != b->entry.lastSeen) {
          // Newest first; the sizes below go largest first.
          return a->entry.lastSeen > b->entry.lastSeen;
        }
        break;
      case ESort::kSize:
        if (a->entry.size != b->entry.size) {
          return a->entry.size > b->entry.size;
        }
        break;
    }
    return a->hex < b->hex;
  };
  const size_t count = limit > 0 ? std::min(limit, found.size()) : found.size();
  // Only the first count places are put in order; with a limit of 50 and 12 programs found, count
  // is 12 and the whole list is sorted.
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), found.end(),
                    before);
  entries->reserve(count);
  for (size_t i = 0; i < count; ++i) {
    entries->push_back(found[i]->entry);
  }
  return true;
}

// Turns a whole fingerprint or the beginning of one into the hash of the one program that has it.
// *hash is written only on success.
bool CProgramLibrary::Resolve(const wxString& prefix, CContentHash* hash) {
  if (!Readable()) {
    return false;
  }
  const std::string digits = Utf8(prefix);
  // Has to come before PrefixRange, which relies on the length and digits checked here.
  if (!IsHex(digits)) {
    return Refuse(kUnknownProgram, "'" + Ivra::FileSystem::PrintableName(prefix) +
                                       "' is not a fingerprint (hex digits)");
  }
  // Stays empty when the library has no program table, which then ends in the same refusal as a
  // prefix nothing matches.
  std::vector<CContentHash> found;
  if (HasPrograms()) {
    CContentHash low;
    CContentHash high;
    PrefixRange(digits, &low, &high);
    CStatement select(m_store.m_db, kSelectPrefix);
    if (!select) {
      return Failed("read");
    }
    select.Bind(1, low);
    select.Bind(2, high);
    int rc = SQLITE_ROW;
    while ((rc = select.Step()) == SQLITE_ROW) {
      found.push_back(HashFromColumn(select.Get(), 0));
    }
    if (rc != SQLITE_DONE) {
      return Failed("read");
    }
  }
  if (found.empty()) {
    return Refuse(kUnknownProgram, "No program " + prefix + " in the library");
  }
  if (found.size() > 1) {
    return Refuse(kAmbiguous, "More than one program begins with " + prefix + ": give more digits");
  }
  *hash = found.front();
  return true;
}

// Unlike ProgramId, treats an unknown hash as a failure with a reason of its own, so on true *id
// is a real row.
bool CProgramLibrary::KnownProgramId(const CContentHash& hash, int64_t* id) {
  if (!ProgramId(hash, id)) {
    return false;
  }
  if (*id == 0) {
    return Refuse(kUnknownProgram, "No program " + hash.GetFingerprint() + " in the library");
  }
  return true;
}

// The entry is emptied first and may be partly filled when reading the tags fails; use it only
// when this returns true.
bool CProgramLibrary::Get(const CContentHash& hash, SEntry* entry) {
  *entry = SEntry();
  int64_t id = 0;
  if (!Readable() || !KnownProgramId(hash, &id)) {
    return false;
  }
  CStatement select(m_store.m_db, kSelectEntry);
  if (!select) {
    return Failed("read");
  }
  select.Bind(1, id);
  // The id was found just before, so a missing row is a failure here, not an unknown program.
  if (select.Step() != SQLITE_ROW) {
    return Failed("read");
  }
  entry->hash = hash;
  entry->extra = static_cast<uint32_t>(select.Int(0));
  entry->size = static_cast<uint32_t>(select.Int(1));
  entry->firstSeen = select.Int(2);
  entry->lastSeen = select.Int(3);
  entry->favourite = select.Int(4) != 0;
  entry->label = FromColumn(select.Get(), 5);
  entry->sightings = static_cast<unsigned>(select.Int(6));
  return ReadTags(id, &entry->tags);
}

bool CProgramLibrary::GetData(const CContentHash& hash, std::vector<unsigned char>* data) {
  data->clear();
  int64_t id = 0;
  if (!Readable() || !KnownProgramId(hash, &id)) {
    return false;
  }
  CStatement select(m_store.m_db, kSelectData);
  if (!select) {
    return Failed("read");
  }
  select.Bind(1, id);
  if (select.Step() != SQLITE_ROW) {
    return Failed("read");
  }
  // The pointer belongs to the statement and is valid only until that is stepped or finalized, so
  // the bytes are copied out before the function returns.
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(select.Get(), 0));
  const int size = sqlite3_column_bytes(select.Get(), 0);
  // SQLite gives a null pointer for a blob of no bytes: a program with an empty payload is a
  // success with empty data.
  if (bytes && size > 0) {
    data->assign(bytes, bytes + size);
  }
  return true;
}

// The latest sighting comes first; those of the same time go by bank, name and location. A program
// without sightings gives an empty list and true.
bool CProgramLibrary::GetSightings(const CContentHash& hash, std::vector<SSighting>* sightings) {
  sightings->clear();
  int64_t id = 0;
  if (!Readable() || !KnownProgramId(hash, &id)) {
    return false;
  }
  CStatement select(m_store.m_db, kSelectSightings);
  if (!select) {
    return Failed("read");
  }
  select.Bind(1, id);
  int rc = SQLITE_ROW;
  while ((rc = select.Step()) == SQLITE_ROW) {
    SSighting sighting;
    sighting.place.bank = static_cast<int>(select.Int(0));
    sighting.place.name = FromColumn(select.Get(), 1);
    sighting.location = static_cast<unsigned>(select.Int(2));
    sighting.seen = select.Int(3);
    sightings->push_back(sighting);
  }
  return rc == SQLITE_DONE || Failed("read");
}

// On false, why holds the reason; on true it is emptied. It must not be null.
bool CProgramLibrary::CheckTag(const wxString& tag, wxString* why) {
  if (tag.empty()) {
    *why = "A tag is empty";
    return false;
  }
  if (tag.length() > kMaxTagLength) {
    *why =
        wxString::Format("Tag too long (%u characters, max is %u)",
                         static_cast<unsigned>(tag.length()), static_cast<unsigned>(kMaxTagLength));
    return false;
  }
  for (const wxUniChar ch : tag) {
    // Each character is tried alone: one that PrintableName would write differently is refused, so
    // an accepted tag can be shown as it is.
    const wxString one(ch);
    if (ch == ' ' || ch == '\t' || Ivra::FileSystem::PrintableName(one) != one) {
      *why = "A tag is one word, without blanks or control characters";
      return false;
    }
  }
  why->clear();
  return true;
}

// The tags are checked before the transaction begins, so one bad tag refuses the whole list and
// nothing is written.
bool CProgramLibrary::AddTags(const CContentHash& hash, const std::vector<wxString>& tags) {
  for (const wxString& tag : tags) {
    wxString why;
    if (!CheckTag(tag, &why)) {
      return Refuse(kBadTag, why);
    }
  }
  return ChangeTags(hash, tags, kInsertTag);
}

// No check of the words: a tag the program does not have deletes no row and still counts as
// success.
bool CProgramLibrary::RemoveTags(const CContentHash& hash, const std::vector<wxString>& tags) {
  return ChangeTags(hash, tags, kDeleteTag);
}

// The statement in sql has to take the program's id as ?1 and the tag as ?2. The tags change
// together or not at all, and an unknown program is refused even when the list is empty.
bool CProgramLibrary::ChangeTags(const CContentHash& hash, const std::vector<wxString>& tags,
                                 const char* sql) {
  return Change([&] {
    int64_t id = 0;
    if (!KnownProgramId(hash, &id)) {
      return false;
    }
    for (const wxString& tag : tags) {
      CStatement statement(m_store.m_db, sql);
      if (!statement) {
        return Failed("write");
      }
      statement.Bind(1, id);
      statement.Bind(2, Utf8(tag));
      if (!statement.Run()) {
        return Failed("write");
      }
    }
    return true;
  });
}

bool CProgramLibrary::SetFavourite(const CContentHash& hash, bool favourite) {
  return Change([&] {
    int64_t id = 0;
    // An update that matches no row also runs through without an error, so only this check reports
    // an unknown program.
    if (!KnownProgramId(hash, &id)) {
      return false;
    }
    CStatement update(m_store.m_db, kSetFavourite);
    if (!update) {
      return Failed("write");
    }
    update.Bind(1, id);
    update.Bind(2, favourite ? 1 : 0);
    return update.Run() || Failed("write");
  });
}

// Reads what the program has and deletes it in one transaction, so what is handed back for
// Unforget is what was removed. The label's row and the rows of the places are not touched.
bool CProgramLibrary::Forget(const CContentHash& hash, SForgotten* forgotten) {
  // Set only when it is gone: a refused Forget keeps what an earlier one
  // took.
  SForgotten taken;
  const bool ok = Change([&] {
    int64_t id = 0;
    if (!Get(hash, &taken.entry) || !GetData(hash, &taken.data) ||
        !GetSightings(hash, &taken.sightings) || !ProgramId(hash, &id)) {
      return false;
    }
    // Tags and sightings go before the program they refer to, so that no row points at a missing
    // program, not even between the steps.
    for (const char* sql : {kDeleteTags, kDeleteSightings, kDeleteProgram}) {
      CStatement remove(m_store.m_db, sql);
      if (!remove) {
        return Failed("write");
      }
      remove.Bind(1, id);
      if (!remove.Run()) {
        return Failed("write");
      }
    }
    return true;
  });
  if (ok) {
    *forgotten = std::move(taken);
  }
  return ok;
}

// Puts back what Forget took, with its old times and favourite mark instead of the present ones.
// The label is not written, since Forget left it in its table under the same hash.
bool CProgramLibrary::Unforget(const SForgotten& forgotten) {
  return Change([&] {
    int64_t id = 0;
    if (!ProgramId(forgotten.entry.hash, &id)) {
      return false;
    }
    if (id != 0) {
      return true;  // seen again since: nothing to bring back
    }
    CStatement insert(m_store.m_db, kInsertProgram);
    if (!insert) {
      return Failed("write");
    }
    insert.Bind(1, forgotten.entry.hash);
    insert.Bind(2, forgotten.entry.extra);
    insert.BindBlob(3, forgotten.data);
    insert.Bind(4, forgotten.entry.firstSeen);
    insert.Bind(5, forgotten.entry.lastSeen);
    insert.Bind(6, forgotten.entry.favourite ? 1 : 0);
    if (!insert.Run()) {
      return Failed("write");
    }
    // The program may get another id than it had, so the sightings and tags below are tied to the
    // new one.
    id = sqlite3_last_insert_rowid(m_store.m_db);
    for (const SSighting& sighting : forgotten.sightings) {
      int64_t place = 0;
      // Sightings carry the place itself and not its row id, so the row is looked up again, and
      // made if it is not there.
      if (!PlaceId(sighting.place, &place)) {
        return false;
      }
      CStatement again(m_store.m_db, kUpsertSighting);
      if (!again) {
        return Failed("write");
      }
      again.Bind(1, id);
      again.Bind(2, place);
      again.Bind(3, sighting.location);
      again.Bind(4, sighting.seen);
      if (!again.Run()) {
        return Failed("write");
      }
    }
    for (const wxString& tag : forgotten.entry.tags) {
      CStatement tagInsert(m_store.m_db, kInsertTag);
      if (!tagInsert) {
        return Failed("write");
      }
      tagInsert.Bind(1, id);
      tagInsert.Bind(2, Utf8(tag));
      if (!tagInsert.Run()) {
        return Failed("write");
      }
    }
    return true;
  });
}

}  // namespace Library
