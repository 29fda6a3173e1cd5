#pragma once

#include <wx/wfstream.h>

#include "file/File.h"
#include "file/Result.h"

namespace File {

class CVeskFileStreamBase {
public:
  explicit CVeskFileStreamBase(const wxString& fileName);

  // The path as given.
  [[nodiscard]] wxString GetFileName() const;
  [[nodiscard]] EResult GetResult() const;

protected:
  wxString m_fileName;
  EResult m_result;
};

// The toolkit's file stream with a result code and the caller's metadata
// record. The toolkit would log its file failures (a message box of its own in
// the GUI); here they are reported through the results alone.
class CVeskFileInputStream : public CVeskFileStreamBase, public wxFileInputStream {
public:
  CVeskFileInputStream(const wxString& path, CFile* meta);

  size_t GetSize() const override;
  using wxFileInputStream::Read;
  wxInputStream& Read(void* buffer, size_t size) override;
  bool CanRead() const override;
  bool Eof() const override;
  wxFileOffset SeekI(wxFileOffset pos, wxSeekMode mode = wxFromStart) override;
  wxFileOffset TellI() const override;

  // Fills the record with the defaults of a plain file: bank, location and
  // extra 0, reserved 0xFFFFFFFF, the type from the file name's extension.
  virtual EResult Init();
  // The file stream is usable.
  virtual bool Ok() const;
  // The file closes with the object.
  virtual bool Close();

  // The result if it is not Success, else the stream's last error.
  [[nodiscard]] EResult GetLastError() const;

protected:
  size_t OnSysRead(void* buffer, size_t size) override;
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override;
  wxFileOffset OnSysTell() const override;

  CFile* m_meta;
};

// Creates or empties the file. A write that fails sets the result to FileError.
class CVeskFileOutputStream : public CVeskFileStreamBase, public wxFileOutputStream {
public:
  CVeskFileOutputStream(const wxString& path, const CFile& meta);

protected:
  size_t OnSysWrite(const void* buffer, size_t size) override;
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override;
  wxFileOffset OnSysTell() const override;

  const CFile* m_meta;
};

}  // namespace File
