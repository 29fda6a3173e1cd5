#include "library/LabelStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include <wx/filename.h>
#include <wx/utils.h>

#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/filesystem/PrintableName.h"

namespace Library {

namespace {

// Each step takes a library of the version before it to its own version,
// inside the transaction that CheckAndMigrate holds. The application id is
// a literal here because PRAGMA takes no bound values; it is
// CLabelStore::kApplicationId.
const char* const kSchemaSteps[] = {
    // 1: a label per content hash.
    "PRAGMA application_id = 1417038946;"
    "CREATE TABLE labels ("
    "  hash TEXT PRIMARY KEY NOT NULL CHECK (length(hash) = 64),"
    "  label TEXT NOT NULL"
    ");"
    "PRAGMA user_version = 1;",
    // 2: when each label was last set (seconds since 1970), so that the view
    // can show recent ones first and two libraries can be merged by the
    // newer label.
    "ALTER TABLE labels ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;"
    "PRAGMA user_version = 2;",
    // 3: every program the manager has seen, kept by its content hash (the
    // 32 bytes; labels keep its hex digits), and where and when it was seen
    // (CProgramLibrary). A place is a bank of the drum with its software,
    // or a bank file; a program seen again at the same place and location
    // has that sighting's time moved on.
    "CREATE TABLE programs ("
    "  id INTEGER PRIMARY KEY,"
    "  hash BLOB NOT NULL CHECK (length(hash) = 32),"
    "  extra INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  first_seen INTEGER NOT NULL,"
    "  last_seen INTEGER NOT NULL,"
    "  favourite INTEGER NOT NULL DEFAULT 0"
    ");"
    // Found by the hash's first 8 bytes, which tell programs apart as well
    // as the whole hash for any library a drummer has, at a fifth of an
    // index of all 32 (the library's size stays near its programs' own).
    // A program is kept once: the one writer looks it up before it adds it,
    // in the same transaction.
    "CREATE INDEX programs_by_hash ON programs (substr(hash, 1, 8));"
    "CREATE TABLE places ("
    "  id INTEGER PRIMARY KEY,"
    "  bank INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  UNIQUE (bank, name)"
    ");"
    "CREATE TABLE sightings ("
    "  program INTEGER NOT NULL REFERENCES programs (id),"
    "  place INTEGER NOT NULL REFERENCES places (id),"
    "  location INTEGER NOT NULL,"
    "  seen INTEGER NOT NULL,"
    "  PRIMARY KEY (program, place, location)"
    ") WITHOUT ROWID;"
    "CREATE TABLE tags ("
    "  program INTEGER NOT NULL REFERENCES programs (id),"
    "  tag TEXT NOT NULL,"
    "  PRIMARY KEY (program, tag)"
    ") WITHOUT ROWID;"
    "PRAGMA user_version = 3;",
};
static_assert(sizeof kSchemaSteps / sizeof kSchemaSteps[0] == CLabelStore::kSchemaVersion,
              "one step per schema version");
static_assert(CLabelStore::kApplicationId == 1417038946, "the id the first step writes");

// Every version has these columns, so a reader needs no migration.
constexpr const char* kSelect = "SELECT label FROM labels WHERE hash = ?1";
// excluded is the row the INSERT offered, so an existing hash takes the new label and time.
constexpr const char* kUpsert =
    "INSERT INTO labels (hash, label, changed) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (hash) DO UPDATE SET label = excluded.label, changed = excluded.changed";
constexpr const char* kDelete = "DELETE FROM labels WHERE hash = ?1";

wxString Name(const wxString& path) {
  return Ivra::FileSystem::ShortPrintableName(path);
}

// The folder and its missing parents, each made private as the XDG rules
// ask; folders that exist are left as they are.
int CreateFolders(const std::string& folder) {
  // For "/home/a/b" this makes "/home", "/home/a" and then the whole path. Starting at 1 skips the
  // empty part before the leading slash.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') {
      continue;
    }
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return errno;
    }
  }
  // EEXIST also comes back when a plain file has the name, so the end result is tested. An empty
  // folder name skips the loop and fails here.
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    return errno;
  }
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

void CLabelStore::SStatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

CLabelStore::CLabelStore()
    : m_db(nullptr),
      m_open(false),
      m_access(EAccess::kReadOnly),
      m_result(kOk),
      m_error("Success") {}

CLabelStore::~CLabelStore() {
  Close();
}

wxString CLabelStore::GetDefaultPath() {
  wxString base;
  wxString value;
  // The XDG rules have a relative path ignored, so only a value starting with a slash counts.
  if (wxGetEnv("XDG_DATA_HOME", &value) && value.StartsWith("/")) {
    base = value;
  } else {
    wxString home;
    if (!wxGetEnv("HOME", &home) || home.empty()) {
      home = wxGetHomeDir();
    }
    base = home + "/.local/share";
  }
  return base + "/" + kDataFolderName + "/library.sqlite";
}

bool CLabelStore::Open(const wxString& path, EAccess access) {
  Close();
  m_path = path;
  m_access = access;
  m_result = kOk;
  m_error = "Success";
  const std::string native = Ivra::FileSystem::NativePath(path);
  if (native.empty()) {
    return Fail(kCannotOpen, "open", Ivra::FileSystem::GetErrorString(ENOENT));
  }
  int flags = SQLITE_OPEN_READONLY;
  if (access == EAccess::kReadOnly) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
      // No library yet: no labels, and nothing is made for a mere look.
      if (errno != ENOENT) {
        return Fail(kCannotOpen, "open", Ivra::FileSystem::GetErrorString(errno));
      }
      m_open = true;
      return true;
    }
    if (!S_ISREG(st.st_mode)) {
      return Fail(kCannotOpen, "open",
                  Ivra::FileSystem::GetErrorString(Ivra::FileSystem::kErrorNotRegularFile));
    }
  } else {
    const int error = CreateFolders(Ivra::FileSystem::NativePath(wxFileName(path).GetPath()));
    if (error != 0) {
      return Fail(kCannotOpen, "open", Ivra::FileSystem::GetErrorString(error));
    }
    flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  }
  if (!OpenDatabase(native, flags)) {
    return false;
  }
  bool checked = CheckAndMigrate();
  if (!checked && access == EAccess::kReadOnly && m_db &&
      sqlite3_extended_errcode(m_db) == SQLITE_READONLY_ROLLBACK) {
    // A writer died in the middle of a change (a hot journal): only a
    // connection that may write can roll it back. This one still makes no
    // change of its own, and nothing but the database stays beside it.
    Close();
    if (!OpenDatabase(native, SQLITE_OPEN_READWRITE) ||
        sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
      FailSql(kCannotOpen, "open");
      Close();
      return false;
    }
    checked = CheckAndMigrate();
  }
  if (!checked) {
    Close();
    return false;
  }
  m_open = true;
  if (!m_db) {
    return true;  // an empty file: no labels
  }
  if (!Prepare(m_select, kSelect) ||
      (access == EAccess::kReadWrite &&
       (!Prepare(m_upsert, kUpsert) || !Prepare(m_delete, kDelete)))) {
    FailSql(kNotALibrary, "open");
    Close();
    return false;
  }
  return true;
}

bool CLabelStore::OpenDatabase(const std::string& native, int flags) {
  if (sqlite3_open_v2(native.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    FailSql(kCannotOpen, "open");
    Close();
    return false;
  }
  sqlite3_extended_result_codes(m_db, 1);
  sqlite3_busy_timeout(m_db, kBusyTimeout);
  return true;
}

void CLabelStore::Close() {
  Rollback();
  m_open = false;
  m_select.reset();
  m_upsert.reset();
  m_delete.reset();
  if (m_db) {
    sqlite3_close(m_db);
    m_db = nullptr;
  }
}

// Success can leave m_db null: reading a database at version 0 closes it again. When writing, all
// steps share one transaction, which each failure after BEGIN rolls back.
bool CLabelStore::CheckAndMigrate() {
  const bool write = m_access == EAccess::kReadWrite;
  // Taken at once, so that two programs opening a library of an older
  // version do not both migrate it.
  if (write && sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return FailSql(kCannotOpen, "open");
  }
  // The failure is read before the rollback, which would clear it.
  const auto abandon = [this, write](EResult result, const wxString& reason) {
    // An empty reason means that SQLite itself failed and FailSql finds the words. Both calls
    // return false.
    const bool ok = reason.empty() ? FailSql(result, "open") : Fail(result, "open", reason);
    if (write) {
      sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return ok;
  };
  const auto number = [this](const char* sql, int64_t* value) {
    // Finalized on return, so no statement is left to keep the connection from closing.
    Statement statement;
    if (!Prepare(statement, sql) || sqlite3_step(statement.get()) != SQLITE_ROW) {
      return false;
    }
    *value = sqlite3_column_int64(statement.get(), 0);
    return true;
  };
  int64_t id = 0;
  int64_t version = 0;
  int64_t tables = 0;
  // SQLite reads the file only when first asked for something, so when reading only, a file that
  // is no database is noticed here, not at opening.
  if (!number("PRAGMA application_id", &id) || !number("PRAGMA user_version", &version) ||
      !number("SELECT count(*) FROM sqlite_master", &tables)) {
    return abandon(kNotALibrary, wxString());
  }
  // A new database has 0 for all three and passes. Tables at version 0 mean that something else
  // made the file.
  if ((id != 0 && id != kApplicationId) || version < 0 || (version == 0 && tables != 0)) {
    return abandon(kNotALibrary, "Not a library of Tamvex Manager");
  }
  if (version > kSchemaVersion) {
    return abandon(kNewerVersion, "Made by a newer version of Tamvex Manager");
  }
  if (!write) {
    // No step has run on it, so there is no labels table to select from.
    if (version == 0) {
      Close();
    }
    return true;
  }
  // Version 0 runs steps 1 and 2, version 1 only step 2, and a current library none. If step 2
  // fails, the rollback takes back step 1 as well.
  for (int64_t step = version + 1; step <= kSchemaVersion; ++step) {
    if (sqlite3_exec(m_db, GetSchemaStep(static_cast<int>(step)), nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      return abandon(kWriteFailed, wxString());
    }
  }
  if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return abandon(kWriteFailed, wxString());
  }
  return true;
}

// A hash without a row is a success with an empty label; only a false return means the library
// could not be read.
bool CLabelStore::GetLabel(const CContentHash& hash, wxString* label) {
  label->clear();
  m_result = kOk;
  m_error = "Success";
  if (!m_open) {
    return Fail(kCannotOpen, "read", "Not open");
  }
  if (!m_db) {
    return true;  // no library yet, or an empty one
  }
  sqlite3_stmt* select = m_select.get();
  sqlite3_reset(select);
  const std::string key = hash.ToHex();
  sqlite3_bind_text(select, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(select);
  if (rc == SQLITE_ROW) {
    // The text is fetched before its size, so that the size counts the UTF-8 bytes. The pointer
    // lasts only until the reset below, hence the copy into label.
    const unsigned char* text = sqlite3_column_text(select, 0);
    const int size = sqlite3_column_bytes(select, 0);
    if (text) {
      *label = wxString::FromUTF8(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
    }
  }
  const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  if (!ok) {
    FailSql(kReadFailed, "read");
  }
  // Ends the read, so that its lock does not hold up another program's write.
  sqlite3_reset(select);
  return ok;
}

bool CLabelStore::SetLabel(const CContentHash& hash, const wxString& label) {
  m_result = kOk;
  m_error = "Success";
  wxString why;
  // Checked before the state of the store, so a bad label is reported as such even when nothing is
  // open.
  if (!CheckLabel(label, &why)) {
    return Fail(kBadLabel, "write", why);
  }
  if (!m_open || !m_db || m_access != EAccess::kReadWrite) {
    return Fail(kReadOnly, "write", m_open ? "Opened for reading only" : "Not open");
  }
  const wxString tidy = Tidy(label);
  const std::string key = hash.ToHex();
  // An empty label removes the row. Removing one that does not exist also ends in SQLITE_DONE and
  // counts as success.
  sqlite3_stmt* statement = tidy.empty() ? m_delete.get() : m_upsert.get();
  sqlite3_reset(statement);
  sqlite3_bind_text(statement, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // The delete has only the hash to bind.
  if (!tidy.empty()) {
    const wxScopedCharBuffer text = tidy.utf8_str();
    // SQLITE_TRANSIENT makes SQLite copy the text; the buffer is gone by the time the statement
    // runs.
    sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.length()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 3, static_cast<sqlite3_int64>(std::time(nullptr)));
  }
  const bool ok = sqlite3_step(statement) == SQLITE_DONE;
  if (!ok) {
    FailSql(kWriteFailed, "write");
  }
  sqlite3_reset(statement);
  return ok;
}

bool CLabelStore::Begin() {
  m_result = kOk;
  m_error = "Success";
  if (!m_open || !m_db || m_access != EAccess::kReadWrite) {
    return Fail(kReadOnly, "write", m_open ? "Opened for reading only" : "Not open");
  }
  if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return FailSql(kWriteFailed, "write");
  }
  return true;
}

bool CLabelStore::Commit() {
  m_result = kOk;
  m_error = "Success";
  if (!m_db || sqlite3_get_autocommit(m_db) != 0) {
    return Fail(kWriteFailed, "write", "No change begun");
  }
  if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    FailSql(kWriteFailed, "write");
    Rollback();
    return false;
  }
  return true;
}

void CLabelStore::Rollback() {
  if (m_db && sqlite3_get_autocommit(m_db) == 0) {
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

wxString CLabelStore::Tidy(const wxString& label) {
  wxString tidy = label;
  tidy.Trim(true).Trim(false);
  return tidy;
}

// The limit counts characters after trimming, so blanks at the ends do not matter. An empty label
// passes, since it is how a label is removed.
bool CLabelStore::CheckLabel(const wxString& label, wxString* why) {
  const wxString tidy = Tidy(label);
  if (tidy.length() > kMaxLabelLength) {
    *why = wxString::Format("Label too long (%u characters, max is %u)",
                            static_cast<unsigned>(tidy.length()),
                            static_cast<unsigned>(kMaxLabelLength));
    return false;
  }
  // The same rule as for names that are shown: a label must not make its
  // line look like another one, nor reach a terminal as a command.
  for (const wxUniChar ch : tidy) {
    // One character at a time: whatever PrintableName would alter is refused, apart from the
    // backslash.
    const wxString one(ch);
    if (ch != '\\' && Ivra::FileSystem::PrintableName(one) != one) {
      *why = "Label holds a control character or a line break";
      return false;
    }
  }
  why->clear();
  return true;
}

const char* CLabelStore::GetSchemaStep(int version) {
  // Versions count from 1 and the array from 0; a version without a step gives null.
  return version >= 1 && version <= kSchemaVersion ? kSchemaSteps[version - 1] : nullptr;
}

bool CLabelStore::Prepare(Statement& statement, const char* sql) {
  sqlite3_stmt* prepared = nullptr;
  const int rc = sqlite3_prepare_v2(m_db, sql, -1, &prepared, nullptr);
  // Takes ownership at once and frees any earlier statement. After a failure prepared is null, so
  // the holder ends up empty.
  statement.reset(prepared);
  return rc == SQLITE_OK && prepared != nullptr;
}

bool CLabelStore::Fail(EResult result, const wxString& what, const wxString& reason) {
  m_result = result;
  m_error = "Unable to " + what + " library " + Name(m_path) + ": " + reason;
  return false;
}

// SQLite's own failure, in the words of the file failures elsewhere where
// there are some.
bool CLabelStore::FailSql(EResult result, const wxString& what) {
  // Without a connection there is no error to ask for, so it counts as a failure to open.
  const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
  wxString reason;
  // The low byte of an extended code is its primary code: 266, a read error, gives 10,
  // SQLITE_IOERR.
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
      // Overrides the caller's result, so a file that is no database is reported alike from
      // whichever call meets it.
      result = kNotALibrary;
      reason = "Not a library of Tamvex Manager";
      break;
    case SQLITE_CORRUPT:
      reason = "Library seems corrupt";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      reason = "In use by another program";
      break;
    case SQLITE_FULL:
      reason = Ivra::FileSystem::GetErrorString(ENOSPC);
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      reason = Ivra::FileSystem::GetErrorString(EACCES);
      break;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
      // The system's own errno says more than SQLite's general text, which serves only when there
      // is none.
      const int error = m_db ? sqlite3_system_errno(m_db) : 0;
      reason = error != 0 ? Ivra::FileSystem::GetErrorString(error)
                          : wxString::FromUTF8(sqlite3_errstr(code));
      break;
    }
    default:
      reason = wxString::FromUTF8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
      break;
  }
  // SQLite's messages tend to begin in lower case. An empty reason stays empty.
  reason = reason.Left(1).Upper() + reason.Mid(1);
  return Fail(result, what, reason);
}

}  // namespace Library
