#pragma once

#include <functional>

#include <wx/string.h>

#include "transfer/QueueEntryBase.h"

namespace Queue {

// Packs the program files of a folder into the bank file, at once.
class CFolderZip : public CQueueEntryBase {
public:
  // replace: whether whatever is at the bank file's path when the archive is
  // complete may be replaced (the user said so); without it nothing there is
  // ever overwritten, also not what appeared during the transfer.
  CFolderZip(const wxString& folder, const wxString& bankFile, bool replace = true);

  // The failure's text when the folder holds no program file; "Bank does
  // not contain any files" unless set.
  void SetEmptyText(const wxString& text) { m_emptyText = text; }

  // Asked after every block packed; true abandons the archive before it
  // takes the bank file's place: Execute then fails with "Cancelled", and
  // nothing of the archive is left.
  void SetStop(std::function<bool()> stop) { m_stop = std::move(stop); }

  EResult Execute() override;
  bool IsSynchronous() const override { return true; }

  // Whether the bank file can be written as Execute will write it, to be
  // asked before the first program is fetched: false with the text that
  // names the folder or the file and why not.
  [[nodiscard]] static bool CheckTarget(const wxString& bankFile, bool replace, wxString& text);

private:
  wxString m_folder;
  wxString m_bankFile;
  bool m_replace;
  wxString m_emptyText = "Bank does not contain any files";
  std::function<bool()> m_stop;
};

}  // namespace Queue
