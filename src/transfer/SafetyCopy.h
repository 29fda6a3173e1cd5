#pragma once

#include <wx/string.h>

#include "transfer/BankSend.h"
#include "transfer/QueueEntryBase.h"
#include "transfer/SafetyCopies.h"

namespace Queue {

// Packs the programs just fetched from a bank into a new safety copy in the
// backups folder, at once, then keeps only the newest copies of that bank
// there. A bank whose every location was empty has nothing to lose: no copy
// is made and the job succeeds. What it made (or that the bank was empty)
// goes into the send's record, which outlives the job.
//
// With a location, the copy is of that one location of the send's bank (the
// one program fetched from it), named and kept as such.
class CSafetyCopy : public CQueueEntryBase {
public:
  CSafetyCopy(const wxString& folder, const wxString& backups, SBankSend& send);
  CSafetyCopy(const wxString& folder, const wxString& backups, SBankSend& send, unsigned location);

  EResult Execute() override;
  bool IsSynchronous() const override { return true; }

private:
  wxString m_folder;
  wxString m_backups;
  SBankSend& m_send;
  int m_location = -1;  // -1: the whole bank
};

}  // namespace Queue
