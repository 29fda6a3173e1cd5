/*
 * Turns a drum dump or a program file into a shared program, and writes one back out as a file.
 * Both ways in end at the constructor, which takes over the payload and hashes it together with
 * the extra value. WriteFile changes only a copy of the header.
 */
#include "library/Program.h"

#include "file/QBINFileStream.h"

namespace Library {

// The hash is taken from m_data, as data is already moved from, so m_data must stay declared
// before m_hash.
CProgram::CProgram(std::vector<unsigned char> data, uint32_t extra, const File::CFile& header)
    : m_data(std::move(data)), m_header(header), m_hash(CContentHash::Of(extra, m_data)) {
  // Keeps GetExtra in step with the hashed value, whatever extra the given header carried.
  m_header.extra = extra;
}

ProgramPtr CProgram::FromDump(const Protocol::ProgDump::IProgDump::SData& dump) {
  File::CFile header;
  header.bank = dump.bank;
  header.program = static_cast<int32_t>(dump.program);
  header.type = File::CFile::Ext2Type(wxString(kExtension));
  std::vector<unsigned char> data;
  if (dump.size > 0 && dump.data != nullptr) {
    data.assign(dump.data, dump.data + dump.size);
  }
  return std::make_shared<const CProgram>(std::move(data), dump.extra, header);
}

File::EResult CProgram::ReadFile(const wxString& path, ProgramPtr* program) {
  File::CFile header;
  File::QBINFileInputStream in(path, &header);
  const File::EResult r = in.Init();
  if (r != File::Success) {
    return r;
  }
  const size_t size = in.GetSize();
  std::vector<unsigned char> data(size);
  if (size > 0) {
    in.Read(data.data(), size);
    // A short read returns before *program is touched.
    if (in.LastRead() != size) {
      return File::StreamReadError;
    }
  }
  *program = std::make_shared<const CProgram>(std::move(data), header.extra, header);
  return File::Success;
}

bool CProgram::WriteFile(const wxString& path, uint32_t bankCode, unsigned location) const {
  File::CFile meta = m_header;
  meta.bank = bankCode;
  meta.program = static_cast<int32_t>(location);
  meta.type = File::CFile::Ext2Type(wxString(kExtension));
  File::QBINFileOutputStream out(path, meta);
  if (out.GetResult() != File::Success) {
    return false;
  }
  bool written = true;
  if (!m_data.empty()) {
    out.Write(m_data.data(), m_data.size());
    written = out.LastWrite() == m_data.size();
  }
  written = written && out.GetResult() == File::Success;
  // Close writes the header and the checksum: without them no reader takes
  // the file, so it must not go into a bank reported as saved.
  const bool closed = out.Close();
  // Close has run even after a short write, but cannot turn that into success.
  return written && closed;
}

wxString CProgram::GetFingerprint() const {
  return wxString::FromAscii(m_hash.GetFingerprint().c_str());
}

// Extra is compared through the hash alone; bank, location and type are ignored, so a copy from
// another location still matches.
bool CProgram::IsSameAs(const CProgram& other) const {
  return m_hash == other.m_hash && m_header.reserved == other.m_header.reserved &&
         m_data == other.m_data;
}

}  // namespace Library
