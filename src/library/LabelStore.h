#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <wx/string.h>

#include "library/ContentHash.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Library {

// The folder of the application's data in $XDG_DATA_HOME.
inline constexpr const char* kDataFolderName = "Tamvex Manager";

// The user's labels of programs: a SQLite database of their own, never the
// bank files, whose format other readers rely on. A label is keyed by the
// program's content hash (the whole of it), so it follows its program into
// every bank that holds it, whatever the location.
//
// The file carries a schema version (PRAGMA user_version) and our
// application id; an older one is brought up to date when it is opened for
// writing, one step per version, in one transaction. A file of a newer
// version, or one that is not ours, is left alone.
//
// Writes go through SQLite's rollback journal: with it, a reader that may
// not write (tamvex-cli inspect) reads whatever state the file is in, and
// nothing but the database file stays beside it. The journal that a writer
// stopped in the middle of a change leaves is rolled back by the next
// opener, a reader too (which then opens the file for writing, but changes
// nothing itself). Another program holding the file is waited for up to
// kBusyTimeout ms. Main event loop only.
class CLabelStore {
public:
  enum class EAccess {
    // Only reads; a missing file is a library without labels, and nothing is
    // created or changed.
    kReadOnly,
    // Creates the folder (0700) and the file on first use, and migrates.
    kReadWrite,
  };

  enum EResult {
    kOk = 0,
    kCannotOpen,
    kNotALibrary,
    kNewerVersion,
    kReadFailed,
    kWriteFailed,
    kReadOnly,
    kBadLabel,
  };

  static constexpr int kSchemaVersion = 3;
  // "TvLb": marks the file as a label library of this program.
  static constexpr int32_t kApplicationId = 0x54764C62;
  static constexpr int kBusyTimeout = 5000;
  // Characters; a label is one line of text.
  static constexpr size_t kMaxLabelLength = 100;

  CLabelStore();
  ~CLabelStore();
  CLabelStore(const CLabelStore&) = delete;
  CLabelStore& operator=(const CLabelStore&) = delete;

  // $XDG_DATA_HOME/Tamvex Manager/library.sqlite, with ~/.local/share when
  // XDG_DATA_HOME is not set (or not an absolute path).
  [[nodiscard]] static wxString GetDefaultPath();

  // Closes what was open first.
  [[nodiscard]] bool Open(const wxString& path, EAccess access);
  void Close();

  // The label of the program with this hash; empty when it has none.
  [[nodiscard]] bool GetLabel(const CContentHash& hash, wxString* label);
  // Sets it; a label that is empty once the blanks around it are gone
  // removes it. Refused (kBadLabel) unless CheckLabel passes.
  [[nodiscard]] bool SetLabel(const CContentHash& hash, const wxString& label);

  // One change of several calls, whole or not at all: Begin takes the
  // library for writing (waiting for another writer as every write does),
  // Commit makes what was set since then lasting. Rollback, or a Close or a
  // process end before Commit, leaves the library as it was before Begin.
  [[nodiscard]] bool Begin();
  [[nodiscard]] bool Commit();
  void Rollback();

  [[nodiscard]] EResult GetResult() const { return m_result; }
  // Why the last call failed, naming the file; "Success" after one that
  // worked.
  [[nodiscard]] wxString GetErrorString() const { return m_error; }
  [[nodiscard]] const wxString& GetPath() const { return m_path; }

  // The label as it is stored: without the blanks around it.
  [[nodiscard]] static wxString Tidy(const wxString& label);
  // One line of at most kMaxLabelLength characters, none of which would
  // have to be escaped to be shown (control characters, line breaks,
  // direction marks): false with the reason.
  [[nodiscard]] static bool CheckLabel(const wxString& label, wxString* why);
  // The schema as it was at version (1 to kSchemaVersion), for tests of the
  // migration; null for another version.
  [[nodiscard]] static const char* GetSchemaStep(int version);

private:
  // The programs library keeps its tables in this file, on this connection.
  friend class CProgramLibrary;

  struct SStatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, SStatementDeleter>;

  // The connection, with extended result codes and the busy wait; false
  // (with the failure set and nothing open) when SQLite cannot open it.
  bool OpenDatabase(const std::string& native, int flags);
  bool Fail(EResult result, const wxString& what, const wxString& reason);
  bool FailSql(EResult result, const wxString& what);
  bool CheckAndMigrate();
  bool Prepare(Statement& statement, const char* sql);

  sqlite3* m_db;
  // Open worked (also for a library that does not exist yet, read only).
  bool m_open;
  EAccess m_access;
  wxString m_path;
  Statement m_select;
  Statement m_upsert;
  Statement m_delete;
  EResult m_result;
  wxString m_error;
};

}  // namespace Library
