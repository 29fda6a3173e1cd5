#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include "transfer/QueueEntryBase.h"

namespace Queue {

// Unpacks a bank file into a folder, at once, and lists the files it found.
class CFolderUnzip : public CQueueEntryBase {
public:
  CFolderUnzip(const wxString& bankFile, const wxString& folder);

  EResult Execute() override;
  bool IsSynchronous() const override { return true; }

  // Full paths, in the order of the folder walk.
  [[nodiscard]] const wxArrayString& GetFiles() const { return m_files; }

private:
  wxString m_bankFile;
  wxString m_folder;
  wxArrayString m_files;
};

}  // namespace Queue
