#include "transfer/ProgramUpload.h"

#include <wx/filename.h>

#include "file/File.h"
#include "file/QBINFileStream.h"
#include "protocol/ProgDump.h"

namespace Queue {

CProgramUpload::CProgramUpload(Protocol::ProgDump::CProgDump& client, unsigned bank,
                               unsigned program, const wxString& path)
    : m_client(client), m_bank(bank), m_program(program), m_path(path) {}

EResult CProgramUpload::Execute() {
  const Protocol::ProgDump::EResult r = m_client.ProgramUploadAsync(m_bank, m_program);
  if (r == Protocol::ProgDump::Success) {
    return Success;
  }
  SetResultString("Get failed: " + Protocol::ProgDump::CProgDump::GetResultString(r));
  return Error;
}

EResult CProgramUpload::OnData(const Protocol::ProgDump::IProgDump::SData& data) {
  if (data.size == 0) {
    SetResultString("File was empty");
    return Success;
  }
  File::CFile meta;
  meta.bank = data.bank;
  meta.program = static_cast<int32_t>(data.program);
  meta.extra = data.extra;
  meta.type = File::CFile::Ext2Type(wxFileName(m_path).GetExt());
  // One file, written at once: a program file without its header or checksum
  // must not be packed into a bank that is then reported as saved.
  if (!File::QBINFileOutputStream::WriteWhole(m_path, meta, data.data, data.size)) {
    SetResultString("File write error");
    return Error;
  }
  return Success;
}

}  // namespace Queue
