/*
 * Reads one program file whole, starts its send through the program-dump client and returns
 * without waiting for the drum. Execute notes the location in the shared send record as
 * unanswered, and OnDone later turns that into a stored one.
 */
#include "transfer/ProgramDownload.h"

#include <vector>

#include "file/File.h"
#include "file/QBINFileStream.h"
#include "protocol/ProgDump.h"
#include "transfer/FileTexts.h"

namespace Queue {

CProgramDownload::CProgramDownload(Protocol::ProgDump::CProgDump& client, const wxString& path,
                                   unsigned bank, unsigned program, const wxString& entry,
                                   SBankSend* send)
    : m_client(client),
      m_path(path),
      m_bank(bank),
      m_program(program),
      m_entry(entry.empty() ? path : entry),
      m_send(send) {}

EResult CProgramDownload::Execute() {
  File::CFile meta;
  std::vector<unsigned char> buffer;
  const File::EResult r = File::QBINFileInputStream::ReadWhole(m_path, &meta, &buffer);
  if (r != File::Success) {
    SetResultString(CFileTexts::ProgramFileFailure(m_entry, r));
    return Error;
  }
  const size_t size = buffer.size();
  const Protocol::ProgDump::EResult sent = m_client.ProgramDownloadAsync(
      buffer.data(), static_cast<unsigned>(size), meta.extra, m_bank, m_program);
  if (sent == Protocol::ProgDump::Success) {
    // Set only once the send has started, so a failed read or refused request leaves no location
    // in doubt.
    if (m_send) {
      m_send->unanswered = static_cast<int>(m_program);
    }
    return Success;
  }
  SetResultString("Send failed: " + Protocol::ProgDump::CProgDump::GetResultString(sent));
  return Error;
}

// For location 6, unanswered goes from 6 to -1 and lastStored becomes 6; 0 could not mean none,
// being a location itself.
void CProgramDownload::OnDone() {
  if (m_send) {
    ++m_send->stored;
    m_send->lastStored = static_cast<int>(m_program);
    m_send->unanswered = -1;
  }
}

}  // namespace Queue
