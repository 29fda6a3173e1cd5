#pragma once

#include <cstdint>

#include <wx/string.h>

#include "protocol/ProgDump.h"
#include "transfer/BankSend.h"
#include "transfer/QueueEntryBase.h"

namespace Queue {

// Sends one program file into a location of the drum. The bank and the
// location are the job's (the user's bank, the location from the file's
// header); only the extra value is taken from the file here.
class CProgramDownload : public CQueueEntryBase {
public:
  // entry: the file's name inside the bank archive, which a failure names
  // (the path of the unpacked file when empty). send, when given, learns of
  // the program sent and stored; it outlives the job.
  CProgramDownload(Protocol::ProgDump::CProgDump& client, const wxString& path, unsigned bank,
                   unsigned program, const wxString& entry = wxString(), SBankSend* send = nullptr);

  EResult Execute() override;
  void OnDone() override;
  bool IsSynchronous() const override { return false; }

private:
  Protocol::ProgDump::CProgDump& m_client;
  wxString m_path;
  uint32_t m_bank;
  uint32_t m_program;
  wxString m_entry;
  SBankSend* m_send;
};

}  // namespace Queue
