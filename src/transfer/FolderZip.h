#pragma once

#include <wx/string.h>

#include "transfer/QueueEntryBase.h"

namespace Queue {

// Packs the program files of a folder into the bank file, at once.
class CFolderZip : public CQueueEntryBase {
public:
  CFolderZip(const wxString& folder, const wxString& bankFile);

  EResult Execute() override;
  bool IsSynchronous() const override { return true; }

private:
  wxString m_folder;
  wxString m_bankFile;
};

}  // namespace Queue
