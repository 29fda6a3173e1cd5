#pragma once

#include <cstdint>

#include <wx/string.h>

#include "protocol/ProgDump.h"
#include "transfer/QueueEntryBase.h"

namespace Queue {

// Fetches the program of one location of the drum and writes it as a program
// file. An empty location ends the job without a file.
class CProgramUpload : public CQueueEntryBase {
public:
  CProgramUpload(Protocol::ProgDump::CProgDump& client, unsigned bank, unsigned program,
                 const wxString& path);

  EResult Execute() override;
  // Writes the file completely: the data are valid only during the call.
  EResult OnData(const Protocol::ProgDump::IProgDump::SData& data) override;
  bool IsSynchronous() const override { return false; }

private:
  Protocol::ProgDump::CProgDump& m_client;
  uint32_t m_bank;
  uint32_t m_program;
  wxString m_path;
};

}  // namespace Queue
