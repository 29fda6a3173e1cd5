#include "file/VeskFileStream.h"

#include <fcntl.h>

#include <cstdlib>

#include <wx/filename.h>
#include <wx/log.h>

namespace File {

namespace {

// Opened here rather than by the toolkit, which would log a missing file.
int OpenForReading(const wxString& path) {
  return ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
}

int CreateForWriting(const wxString& path) {
  return ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}  // namespace

CVeskFileStreamBase::CVeskFileStreamBase(const wxString& fileName)
    : m_fileName(fileName), m_result(Success) {}

wxString CVeskFileStreamBase::GetFileName() const {
  return m_fileName;
}

EResult CVeskFileStreamBase::GetResult() const {
  return m_result;
}

CVeskFileInputStream::CVeskFileInputStream(const wxString& path, CFile* meta)
    : CVeskFileStreamBase(path), wxFileInputStream(OpenForReading(path)), m_meta(meta) {}

// The toolkit asserts on the length or position of a file it could not open.
size_t CVeskFileInputStream::GetSize() const {
  return m_file->IsOpened() ? wxFileInputStream::GetSize() : 0;
}

wxInputStream& CVeskFileInputStream::Read(void* buffer, size_t size) {
  return wxFileInputStream::Read(buffer, size);
}

bool CVeskFileInputStream::CanRead() const {
  return wxFileInputStream::CanRead();
}

bool CVeskFileInputStream::Eof() const {
  return wxFileInputStream::Eof();
}

// The toolkit's SeekI skips the seek when its TellI already gives the target,
// and a program-file reader's TellI counts from the payload, not the file: so
// the file is positioned here, doing what the toolkit's SeekI does otherwise.
wxFileOffset CVeskFileInputStream::SeekI(wxFileOffset pos, wxSeekMode mode) {
  if (m_lasterror == wxSTREAM_EOF) {
    m_lasterror = wxSTREAM_NO_ERROR;
  }
  if (m_wback != nullptr) {
    free(m_wback);
    m_wback = nullptr;
    m_wbacksize = 0;
    m_wbackcur = 0;
  }
  return OnSysSeek(pos, mode);
}

wxFileOffset CVeskFileInputStream::TellI() const {
  return wxFileInputStream::TellI();
}

EResult CVeskFileInputStream::Init() {
  if (m_meta == nullptr) {
    return ArgumentError;
  }
  m_meta->bank = 0;
  m_meta->program = 0;
  m_meta->reserved = 0xFFFFFFFF;
  m_meta->extra = 0;
  m_meta->type = CFile::Ext2Type(wxFileName(m_fileName).GetExt());
  return Success;
}

bool CVeskFileInputStream::Ok() const {
  return wxFileInputStream::IsOk();
}

bool CVeskFileInputStream::Close() {
  return true;
}

EResult CVeskFileInputStream::GetLastError() const {
  if (m_result != Success) {
    return m_result;
  }
  switch (wxFileInputStream::GetLastError()) {
    case wxSTREAM_NO_ERROR:
      return Success;
    case wxSTREAM_EOF:
      return StreamEofError;
    case wxSTREAM_READ_ERROR:
      return StreamReadError;
    default:
      return Error;
  }
}

size_t CVeskFileInputStream::OnSysRead(void* buffer, size_t size) {
  if (!m_file->IsOpened()) {
    m_lasterror = wxSTREAM_READ_ERROR;
    return 0;
  }
  wxLogNull quiet;
  return wxFileInputStream::OnSysRead(buffer, size);
}

wxFileOffset CVeskFileInputStream::OnSysSeek(wxFileOffset pos, wxSeekMode mode) {
  if (!m_file->IsOpened()) {
    return wxInvalidOffset;
  }
  wxLogNull quiet;
  return wxFileInputStream::OnSysSeek(pos, mode);
}

wxFileOffset CVeskFileInputStream::OnSysTell() const {
  if (!m_file->IsOpened()) {
    return wxInvalidOffset;
  }
  wxLogNull quiet;
  return wxFileInputStream::OnSysTell();
}

CVeskFileOutputStream::CVeskFileOutputStream(const wxString& path, const CFile& meta)
    : CVeskFileStreamBase(path), wxFileOutputStream(CreateForWriting(path)), m_meta(&meta) {}

size_t CVeskFileOutputStream::OnSysWrite(const void* buffer, size_t size) {
  if (!m_file->IsOpened()) {
    m_lasterror = wxSTREAM_WRITE_ERROR;
    m_result = FileError;
    return 0;
  }
  wxLogNull quiet;
  const size_t written = wxFileOutputStream::OnSysWrite(buffer, size);
  // Kept in the result, whatever later writes do to the stream's own state.
  if (written != size) {
    m_result = FileError;
  }
  return written;
}

wxFileOffset CVeskFileOutputStream::OnSysSeek(wxFileOffset pos, wxSeekMode mode) {
  if (!m_file->IsOpened()) {
    return wxInvalidOffset;
  }
  wxLogNull quiet;
  return wxFileOutputStream::OnSysSeek(pos, mode);
}

wxFileOffset CVeskFileOutputStream::OnSysTell() const {
  if (!m_file->IsOpened()) {
    return wxInvalidOffset;
  }
  wxLogNull quiet;
  return wxFileOutputStream::OnSysTell();
}

}  // namespace File
