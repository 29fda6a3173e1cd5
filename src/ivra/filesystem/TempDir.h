#pragma once

#include <wx/string.h>

// The work folder of one bank transfer: created empty by the constructor and
// removed with its content by the destructor, in the base folder its maker
// gives, or else in the system's temporary folder.
//
// The system's temporary folder is shared by every user, so the folder is
// private to the user: its name is ".bank_in_progress-" and the effective user
// id, it is created with mode 0700, and it is used only while it is a real
// folder of this user. A link or a folder of someone else found under that name
// is neither used nor removed; the transfer then cannot start. A leftover of
// this user's earlier transfer (after a crash) is emptied and made again.
class CTempDir {
public:
  // An empty base is the system's temporary folder.
  explicit CTempDir(const wxString& base = wxString());
  ~CTempDir();

  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  void Create();
  [[nodiscard]] bool IsOk() const;
  // Without a trailing separator.
  [[nodiscard]] wxString GetDir() const;
  // False when there is no folder of this user to remove.
  bool Remove();

private:
  wxString m_base;
  wxString m_path;
  bool m_ok;
};
