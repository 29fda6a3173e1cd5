#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "library/Bank.h"
#include "library/ContentHash.h"
#include "library/LabelStore.h"

struct sqlite3_stmt;

namespace Library {

// Every program the manager has seen, in the user's library file beside the
// labels: its bytes and extra value once per content hash, when it was first
// and last seen, and each place it was seen at (a bank of the drum with the
// drum's software, or a bank file, and the location there). The same
// program seen twice is one entry with two sightings; nothing goes unless
// the user forgets it, and a forgotten program comes back whole with
// Unforget. Each call that changes anything is one transaction of its own,
// unless it runs inside Begin and Commit. Main event loop only.
class CProgramLibrary {
public:
  using EAccess = CLabelStore::EAccess;
  using EResult = CLabelStore::EResult;
  // Besides the store's own results.
  static constexpr int kUnknownProgram = 100;
  static constexpr int kAmbiguous = 101;
  static constexpr int kBadTag = 102;
  // Characters of a tag: one word.
  static constexpr size_t kMaxTagLength = 40;

  // Where a program was seen: bank (0 to 7) of the drum, whose software is
  // name (as the handshake tells it), or the bank file name (bank kNoBank).
  struct SPlace {
    static constexpr int kNoBank = -1;
    int bank = kNoBank;
    wxString name;
    [[nodiscard]] static SPlace Drum(unsigned bank, const wxString& software);
    [[nodiscard]] static SPlace File(const wxString& path);
    [[nodiscard]] bool IsDrum() const { return bank != kNoBank; }
    // "bank 3 of the drum (software 2 (build 7))" or the file's name.
    [[nodiscard]] wxString Describe() const;
  };

  struct SSighting {
    SPlace place;
    unsigned location = 0;  // 0 to 49
    int64_t seen = 0;       // seconds since 1970
  };

  struct SEntry {
    CContentHash hash;
    uint32_t extra = 0;
    uint32_t size = 0;
    int64_t firstSeen = 0;
    int64_t lastSeen = 0;
    bool favourite = false;
    wxString label;
    std::vector<wxString> tags;  // sorted
    unsigned sightings = 0;
  };

  // What Forget took, for Unforget.
  struct SForgotten {
    SEntry entry;
    std::vector<unsigned char> data;
    std::vector<SSighting> sightings;
  };

  // How many programs of a Record were new to the library and how many it
  // knew already.
  struct SCounts {
    unsigned added = 0;
    unsigned known = 0;
  };

  enum class ESort { kLabel, kLastSeen, kSize };

  CProgramLibrary() = default;
  CProgramLibrary(const CProgramLibrary&) = delete;
  CProgramLibrary& operator=(const CProgramLibrary&) = delete;

  // The labels library's file (CLabelStore::GetDefaultPath when empty),
  // opened and brought up to date as the labels are.
  [[nodiscard]] bool Open(const wxString& path, EAccess access);
  void Close();

  // Keeps every program of bank, each seen at place at its location, at
  // time when. *counts (when given) tells what was new.
  [[nodiscard]] bool Record(const CBank& bank, const SPlace& place, int64_t when,
                            SCounts* counts = nullptr);
  [[nodiscard]] bool Record(const CProgram& program, unsigned location, const SPlace& place,
                            int64_t when, SCounts* counts = nullptr);

  // The programs whose every word of search (blanks between) is in the
  // label (anywhere, either case), begins a tag, or begins the hash's hex
  // digits; with tag, only those that carry that tag. Sorted by sort (the
  // label: unlabelled last; last seen: newest first; size: largest first),
  // at most limit (0: all).
  [[nodiscard]] bool Find(const wxString& search, const wxString& tag, ESort sort, size_t limit,
                          std::vector<SEntry>* entries);
  // The one program whose hash begins with these hex digits (at least
  // kFingerprintDigits would be usual; any length is taken).
  [[nodiscard]] bool Resolve(const wxString& prefix, CContentHash* hash);
  [[nodiscard]] bool Get(const CContentHash& hash, SEntry* entry);
  // Its bytes, as the drum holds them.
  [[nodiscard]] bool GetData(const CContentHash& hash, std::vector<unsigned char>* data);
  // Where it was seen: the latest first.
  [[nodiscard]] bool GetSightings(const CContentHash& hash, std::vector<SSighting>* sightings);
  [[nodiscard]] bool AddTags(const CContentHash& hash, const std::vector<wxString>& tags);
  [[nodiscard]] bool RemoveTags(const CContentHash& hash, const std::vector<wxString>& tags);
  [[nodiscard]] bool SetFavourite(const CContentHash& hash, bool favourite);
  // Removes the program, its sightings and tags (its label stays: labels
  // are the user's words, kept by the labels library).
  [[nodiscard]] bool Forget(const CContentHash& hash, SForgotten* forgotten);
  [[nodiscard]] bool Unforget(const SForgotten& forgotten);

  // One change of several calls, as CLabelStore's.
  [[nodiscard]] bool Begin() { return m_store.Begin(); }
  [[nodiscard]] bool Commit() { return m_store.Commit(); }
  void Rollback() { m_store.Rollback(); }

  [[nodiscard]] int GetResult() const;
  [[nodiscard]] wxString GetErrorString() const;
  [[nodiscard]] CLabelStore& GetLabels() { return m_store; }

  // A tag is one word of at most kMaxTagLength printable characters: false
  // with the reason.
  [[nodiscard]] static bool CheckTag(const wxString& tag, wxString* why);

private:
  class CStatement;

  bool Writable();
  bool HasPrograms() const;
  bool Readable();
  bool Failed(const wxString& what);
  // A failure of this library's own (an unknown program, a bad tag).
  bool Refuse(int result, const wxString& reason);
  // Runs change in a transaction of its own unless one is open.
  template <typename F>
  bool Change(F change);
  bool RecordOne(const CProgram& program, unsigned location, int64_t place, int64_t when,
                 SCounts* counts);
  bool PlaceId(const SPlace& place, int64_t* id);
  bool ProgramId(const CContentHash& hash, int64_t* id);
  // ProgramId, refusing a program the library does not hold.
  bool KnownProgramId(const CContentHash& hash, int64_t* id);
  // Runs sql (program ?1, tag ?2) for each tag of a known program, in one
  // change.
  bool ChangeTags(const CContentHash& hash, const std::vector<wxString>& tags, const char* sql);
  bool ReadTags(int64_t id, std::vector<wxString>* tags);

  // What a search looks at, lowered for comparing; the entry as shown.
  struct SRow {
    int64_t id = 0;
    SEntry entry;
    std::string hex;
    std::string label;
    std::vector<std::string> tags;
  };
  // Reads every row unless the rows read last are still those of the file.
  bool LoadRows();

  CLabelStore m_store;
  std::vector<SRow> m_rows;
  bool m_rowsLoaded = false;
  int64_t m_rowsVersion = 0;
  int64_t m_rowsChanges = 0;
  bool m_hasPrograms = false;
  int m_ownResult = 0;
  wxString m_ownError;
};

}  // namespace Library
