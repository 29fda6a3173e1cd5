#pragma once

#include <vector>

#include <wx/string.h>

#include "transfer/QueueEntryBase.h"

namespace Queue {

// The last step of a backup of the whole drum: packs the programs fetched
// from each bank into its bank file in the backup's folder, at once. Every
// bank was fetched before, so a backup that stops earlier changes nothing
// in the folder.
class CDrumSave : public CQueueEntryBase {
public:
  // What the step did, bank by bank (0-based, ascending).
  struct SResult {
    std::vector<unsigned> saved;    // a bank file written
    std::vector<unsigned> empty;    // no program: no file
    std::vector<unsigned> removed;  // empty, and its old bank file went
  };

  // folders: the folder of the fetched programs of each of the 8 banks.
  // replace: the bank files there may be replaced (the user agreed); an old
  // bank file of a bank that is empty now then goes too, or a restore would
  // send it as part of this backup. result outlives the job.
  CDrumSave(const std::vector<wxString>& folders, const wxString& folder, bool replace,
            SResult& result);

  EResult Execute() override;
  bool IsSynchronous() const override { return true; }

private:
  std::vector<wxString> m_folders;
  wxString m_folder;
  bool m_replace;
  SResult& m_result;
};

}  // namespace Queue
