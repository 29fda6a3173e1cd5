#pragma once

#include <wx/string.h>

#include "ivra/filesystem/FileDescriptor.h"

// The work folder of one bank transfer: created empty by the constructor and
// removed with its content by the destructor.
//
// The system's temporary folder is shared by every user, so no name there is
// fixed or guessable: each transfer gets a fresh folder of its own, made by
// mkdtemp with mode 0700 in the base folder. A name planted by someone else
// can therefore neither be used nor block a transfer. The folder's name holds
// the id of the process that made it, and that process keeps a lock on the
// folder while it lives; a folder of this user that has both a process that
// is gone and a free lock is the leftover of a crashed run, and is removed
// when the next work folder is made.
class CTempDir {
public:
  // Every work folder's name begins with it; the process id, a dash and six
  // characters of mkdtemp follow.
  static constexpr const char* kPrefix = ".bank_in_progress-";

  // In GetDefaultBase().
  CTempDir();
  // In base; an empty base is GetDefaultBase().
  explicit CTempDir(const wxString& base);
  ~CTempDir();

  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  // Removes the folder made earlier, if any, and makes a fresh one.
  void Create();
  [[nodiscard]] bool IsOk() const;
  // Without a trailing separator; empty when no folder was made.
  [[nodiscard]] wxString GetDir() const;
  // False when there is no folder of this object to remove or it cannot go.
  bool Remove();
  // Why the folder could not be made, naming the base folder and the reason;
  // "Success" when it was.
  [[nodiscard]] wxString GetErrorString() const;

  // $XDG_RUNTIME_DIR when it is set and is a private folder of this user (as
  // the desktop makes it), else the system's temporary folder.
  [[nodiscard]] static wxString GetDefaultBase();
  // Removes this user's work folders in base whose process is gone and whose
  // lock is free. Everything else there is left alone.
  static void RemoveLeftovers(const wxString& base);

private:
  wxString m_path;
  bool m_ok;
  wxString m_base;
  // The folder, held open and locked for as long as it exists.
  Ivra::FileSystem::CFileDescriptor m_folder;
  wxString m_error;
};
