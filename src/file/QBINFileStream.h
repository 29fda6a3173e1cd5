#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "file/VeskFileStream.h"

namespace File {

// The 24-byte header of a program file; on disk every number is little-endian.
// The payload follows it, and a CRC-16 of header and payload ends the file.
struct _SBINHeader {
  char tag[4];         // "QBIN"
  uint32_t version;    // always 0
  char contentTag[4];  // up to 4 characters, zero-padded: "tvxp"
  uint16_t bank;       // bank code
  int16_t program;     // location
  uint32_t reserved;
  uint32_t extra;
};

inline constexpr char kTagBIN[4] = {'Q', 'B', 'I', 'N'};
inline constexpr uint32_t kHeaderSize = 24;
inline constexpr uint32_t kChecksumSize = 2;

class QBINFileStreamBase {
public:
  // The content tag's characters up to the first zero byte.
  [[nodiscard]] static wxString GetBinTag(_SBINHeader* header);

protected:
  _SBINHeader m_header{};
};

// Reads a program file. Sizes, positions and reads refer to the payload only;
// the header is read by Init and the static helpers, the checksum is checked
// when the stream is made and never delivered.
class QBINFileInputStream : public QBINFileStreamBase, public CVeskFileInputStream {
public:
  QBINFileInputStream(const wxString& path, CFile* meta);

  // The payload size.
  size_t GetSize() const override;
  using CVeskFileInputStream::Read;
  // Delivers at most what is left of the payload.
  wxInputStream& Read(void* buffer, size_t size) override;
  bool CanRead() const override;
  bool Eof() const override;
  // Offsets from the start of the payload; one outside it gives wxInvalidOffset
  // and changes nothing.
  wxFileOffset SeekI(wxFileOffset pos, wxSeekMode mode = wxFromStart) override;
  wxFileOffset TellI() const override;

  // ChecksumError for a missing, short or broken file; HeaderError for a
  // header that is not whole or has the wrong tag or version. Fills the record.
  EResult Init() override;
  bool Ok() const override;
  bool Close() override;

  [[nodiscard]] static EResult ReadHeader(CVeskFileInputStream& s, _SBINHeader* h);
  [[nodiscard]] static EResult VerifyHeader(const _SBINHeader& h);
  [[nodiscard]] static EResult GetContentTag(CVeskFileInputStream& s, wxString& out);
  [[nodiscard]] static bool IsBIN(CVeskFileInputStream& s);
  // The payload of a whole program file and its record, as a stream's Init
  // and Read give them, with the same result for a file they refuse. A
  // sound file is read with one read; any other goes through the stream.
  [[nodiscard]] static EResult ReadWhole(const wxString& path, CFile* meta,
                                         std::vector<unsigned char>* payload);

private:
  [[nodiscard]] bool IsChecksumOk();
  [[nodiscard]] uint32_t PayloadEnd() const;
  // Fills the record from a checked header.
  static void Fill(const _SBINHeader& header, CFile* meta);

  uint32_t m_size;
  uint32_t m_position;
};

// Writes a program file: the payload through the stream, the header and the
// checksum at Close.
class QBINFileOutputStream : public QBINFileStreamBase, public CVeskFileOutputStream {
public:
  QBINFileOutputStream(const wxString& path, const CFile& meta);

  wxFileOffset SeekO(wxFileOffset pos, wxSeekMode mode = wxFromStart) override;
  wxFileOffset TellO() const override;
  // Writes the header, closes the file and appends the checksum. False when any
  // write failed; the file then has no checksum and no reader takes it.
  bool Close() override;
  [[nodiscard]] bool WriteCRC();

  // Writes a whole program file of `size` payload bytes at once, the same
  // bytes as the stream writes, in two writes: everything but the header,
  // then the header. A file whose first write stops part-way has no header
  // (zeros), so no reader takes it. False when anything failed.
  [[nodiscard]] static bool WriteWhole(const wxString& path, const CFile& meta,
                                       const unsigned char* data, size_t size);

private:
  [[nodiscard]] static _SBINHeader HeaderOf(const CFile& meta);
};

}  // namespace File
