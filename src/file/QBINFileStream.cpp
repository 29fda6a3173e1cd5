/*
 * Reads and writes program files: a little-endian header, the payload, and a CRC-16 over both at
 * the very end. The reader measures the file and checks the CRC in its constructor, then Init
 * checks the header and fills the caller's metadata; its Read, SeekI and TellI count from the
 * payload's start. The writer begins with zeros in the header's place, and its Close writes the
 * real header, closes the file and reopens it to append the CRC. ReadWhole and WriteWhole do the
 * same work through one buffer. Calls qualified with a base class use plain file positions.
 */
#include "file/QBINFileStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <wx/file.h>
#include <wx/log.h>

#include "ivra/filesystem/FileSystem.h"
#include "quor/CRC.h"

namespace File {

namespace {

// The checksum is computed by reading the file back through one buffer, so a
// file of any size costs bounded memory.
constexpr uint32_t kChecksumChunk = 0x80000;

// Low byte first; bits above the lowest 16 are dropped, so 0x12345 is stored as 45 23.
void Put16(unsigned char* out, uint32_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out + 2, value >> 16);
}

uint32_t Get16(const unsigned char* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8;
}

// The shift binds tighter than the OR, so only the upper half moves: 04 03 02 01 reads as
// 0x01020304.
uint32_t Get32(const unsigned char* in) {
  return Get16(in) | Get16(in + 2) << 16;
}

// Goes field by field at fixed offsets, so the layout depends neither on the struct's padding nor
// on the machine's byte order. Fills bytes 0 to 23 of out; Decode must use the same offsets.
void Encode(const _SBINHeader& h, unsigned char* out) {
  std::memcpy(out, h.tag, 4);
  Put32(out + 4, h.version);
  std::memcpy(out + 8, h.contentTag, 4);
  Put16(out + 12, h.bank);
  Put16(out + 14, static_cast<uint16_t>(h.program));
  Put32(out + 16, h.reserved);
  Put32(out + 20, h.extra);
}

void Decode(const unsigned char* in, _SBINHeader& h) {
  std::memcpy(h.tag, in, 4);
  h.version = Get32(in + 4);
  std::memcpy(h.contentTag, in + 8, 4);
  h.bank = static_cast<uint16_t>(Get16(in + 12));
  // Goes through 16 bits to get the sign back: FF FF becomes -1, not 65535.
  h.program = static_cast<int16_t>(static_cast<uint16_t>(Get16(in + 14)));
  h.reserved = Get32(in + 16);
  h.extra = Get32(in + 20);
}

// CRC-16 of the first `length` bytes, read through read(buffer, count) ->
// bytes delivered. False as soon as a read delivers fewer bytes than asked.
// No bytes give 0.
template <typename ReadFn>
bool ChecksumOf(uint32_t length, ReadFn read, uint16_t& crc) {
  crc = 0;
  std::vector<unsigned char> buffer(std::min(length, kChecksumChunk));
  bool first = true;
  for (uint32_t done = 0; done < length;) {
    // A length of 0x80001 takes two rounds, one of 0x80000 bytes and one of a single byte.
    const uint32_t ask = std::min(kChecksumChunk, length - done);
    if (read(buffer.data(), ask) != ask) {
      return false;
    }
    // Each later chunk carries on from the CRC so far. The flag is needed because crc starts at 0,
    // the result for no bytes, while the first chunk needs the seed 0xFFFF.
    crc = Quor::CRC::Get16(buffer.data(), ask, first ? 0xFFFF : crc);
    first = false;
    done += ask;
  }
  return true;
}

}  // namespace

wxString QBINFileStreamBase::GetBinTag(_SBINHeader* header) {
  const char* tag = header->contentTag;
  // A tag of four characters has no terminating zero, so the search is bounded; without a zero it
  // gives length 4.
  const size_t length = std::find(tag, tag + 4, '\0') - tag;
  // ISO 8859-1 turns each byte into one character, so bytes above 0x7F cannot make the conversion
  // fail.
  return wxString(tag, wxConvISO8859_1, length);
}

QBINFileInputStream::QBINFileInputStream(const wxString& path, CFile* meta)
    : CVeskFileInputStream(path, meta), m_size(0), m_position(kHeaderSize) {
  m_result = Success;
  if (m_file->IsOpened()) {
    wxLogNull quiet;
    const wxFileOffset length = wxFileInputStream::GetLength();
    // No program file comes near this; a bigger one cannot be measured here.
    if (length > 0 && length <= std::numeric_limits<uint32_t>::max()) {
      // Otherwise m_size stays 0, which the checksum test below refuses.
      m_size = static_cast<uint32_t>(length);
    }
  }
  if (!IsChecksumOk()) {
    m_result = ChecksumError;
  }
  // Tested after the checksum, so the stream's own error replaces ChecksumError, which would only
  // be its consequence.
  if (!CVeskFileInputStream::Ok()) {
    m_result = GetLastError();
  }
  // The file stands where the payload begins, also before Init.
  m_position = kHeaderSize;
  // The base's SeekI, since this class's own refuses even position 0 when the payload is empty.
  CVeskFileInputStream::SeekI(kHeaderSize);
}

size_t QBINFileInputStream::GetSize() const {
  // Compared before subtracting because the values are unsigned and a short file would wrap to a
  // huge size. With 24 header and 2 checksum bytes, a file of 100 bytes has a payload of 74.
  return m_size >= kHeaderSize + kChecksumSize ? m_size - kHeaderSize - kChecksumSize : 0;
}

wxInputStream& QBINFileInputStream::Read(void* buffer, size_t size) {
  // Cuts the request at the payload's end so that the checksum is never delivered as data. In a
  // file of 100 bytes the end is 98: at file position 90, a request for 20 bytes gets 8.
  const uint32_t end = PayloadEnd();
  const size_t left = m_position < end ? end - m_position : 0;
  size = std::min(size, left);
  if (size == 0) {
    // The toolkit asserts on the null buffer an empty payload may come with.
    m_lastcount = 0;
    return *this;
  }
  CVeskFileInputStream::Read(buffer, size);
  // Advances by what really arrived, so a short read leaves m_position in step with the file.
  m_position += static_cast<uint32_t>(LastRead());
  return *this;
}

bool QBINFileInputStream::CanRead() const {
  return m_position < PayloadEnd();
}

bool QBINFileInputStream::Eof() const {
  // True as soon as the last payload byte has been read; no further read has to fail first.
  return m_position >= PayloadEnd();
}

wxFileOffset QBINFileInputStream::SeekI(wxFileOffset pos, wxSeekMode mode) {
  const wxFileOffset size = static_cast<wxFileOffset>(GetSize());
  // Limits pos before anything is added to it, so the sum below cannot overflow.
  if (pos < -size || pos > size) {
    return wxInvalidOffset;
  }
  wxFileOffset target = pos;
  if (mode == wxFromCurrent) {
    target += TellI();
  } else if (mode == wxFromEnd) {
    target += size;
  }
  // The end itself is no valid target: with 74 payload bytes, -1 from the end gives 73, while 0
  // from the end is refused.
  if (target < 0 || target >= size) {
    return wxInvalidOffset;
  }
  if (CVeskFileInputStream::SeekI(target + kHeaderSize) == wxInvalidOffset) {
    return wxInvalidOffset;
  }
  // Changed only after the file has moved, so a refused seek leaves the position as it was.
  m_position = static_cast<uint32_t>(target) + kHeaderSize;
  return target;
}

wxFileOffset QBINFileInputStream::TellI() const {
  return static_cast<wxFileOffset>(m_position) - kHeaderSize;
}

EResult QBINFileInputStream::Init() {
  // A failure found by the constructor is final: Init reports it again and does not look at the
  // header.
  if (m_result != Success) {
    return m_result;
  }
  if (m_meta == nullptr) {
    return ArgumentError;
  }
  _SBINHeader header;
  const EResult read = ReadHeader(*this, &header);
  if (read != Success) {
    return read;
  }
  // A file shorter than header and checksum together has its checksum inside
  // the header and no payload to speak of.
  if (m_size < kHeaderSize + kChecksumSize || VerifyHeader(header) != Success) {
    // A wrong tag and a wrong version both come out as HeaderError here; GetContentTag tells them
    // apart. The result is not stored in m_result, so Ok does not show it and the caller must look
    // at what Init returns.
    return HeaderError;
  }
  m_header = header;
  Fill(header, m_meta);
  // An empty payload refuses this seek, without effect: m_position still has its value from the
  // constructor.
  SeekI(0);
  return Success;
}

void QBINFileInputStream::Fill(const _SBINHeader& header, CFile* meta) {
  meta->bank = header.bank;
  meta->program = header.program;
  meta->reserved = header.reserved;
  meta->extra = header.extra;
  meta->type = CFile::Ext2Type(header.contentTag);
}

EResult QBINFileInputStream::ReadWhole(const wxString& path, CFile* meta,
                                       std::vector<unsigned char>* payload) {
  if (meta == nullptr || payload == nullptr) {
    return ArgumentError;
  }
  {
    // The block ends before the stream below is made, so the file is closed and logging is back on
    // when the path is opened again.
    wxLogNull quiet;
    wxFile file;
    const wxFileOffset length = file.Open(path, wxFile::read) ? file.Length() : -1;
    // A failed open gives -1 and falls out here, as does a file over 0x80000 bytes; both go on to
    // the stream.
    if (length >= kHeaderSize + kChecksumSize && length <= kChecksumChunk) {
      std::vector<unsigned char> bytes(static_cast<size_t>(length));
      if (file.Read(bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
        const uint32_t covered = static_cast<uint32_t>(length) - kChecksumSize;
        _SBINHeader header;
        Decode(bytes.data(), header);
        if (Get16(bytes.data() + covered) == Quor::CRC::Get16(bytes.data(), covered, 0xFFFF) &&
            VerifyHeader(header) == Success) {
          Fill(header, meta);
          // Reached only when checksum and header are both good, so a failed quick attempt leaves
          // meta and payload untouched for the stream.
          payload->assign(bytes.begin() + kHeaderSize, bytes.begin() + covered);
          return Success;
        }
      }
    }
  }
  // Anything else is told as the stream tells it.
  QBINFileInputStream in(path, meta);
  const EResult r = in.Init();
  if (r != Success) {
    return r;
  }
  payload->assign(in.GetSize(), 0);
  if (!payload->empty()) {
    in.Read(payload->data(), payload->size());
    if (in.LastRead() != payload->size()) {
      // By now meta is filled and payload has its full length, so only the return value tells that
      // bytes are missing.
      return StreamReadError;
    }
  }
  return Success;
}

bool QBINFileInputStream::Ok() const {
  return m_result == Success && CVeskFileInputStream::Ok();
}

bool QBINFileInputStream::Close() {
  // Leaves the file open; it is closed when the stream is destroyed.
  return true;
}

// The plain stream's positions, not the payload's: s may be a program-file
// reader whose own SeekI and TellI count from the payload.
EResult QBINFileInputStream::ReadHeader(CVeskFileInputStream& s, _SBINHeader* h) {
  if (h == nullptr) {
    return ArgumentError;
  }
  const wxFileOffset old = s.CVeskFileInputStream::TellI();
  unsigned char bytes[kHeaderSize];
  size_t got = 0;
  if (s.CVeskFileInputStream::SeekI(0) == 0) {
    s.CVeskFileInputStream::Read(bytes, kHeaderSize);
    got = s.LastRead();
  }
  // Put back before the result is judged, so the caller's position also survives a file too short
  // for a header.
  if (old != wxInvalidOffset) {
    s.CVeskFileInputStream::SeekI(old);
  }
  if (got != kHeaderSize) {
    return HeaderError;
  }
  Decode(bytes, *h);
  return Success;
}

EResult QBINFileInputStream::VerifyHeader(const _SBINHeader& h) {
  if (std::memcmp(h.tag, kTagBIN, sizeof kTagBIN) != 0) {
    return TagError;
  }
  // Version 0 is the only one accepted, and the one HeaderOf writes.
  if (h.version != 0) {
    return VersionError;
  }
  return Success;
}

EResult QBINFileInputStream::GetContentTag(CVeskFileInputStream& s, wxString& out) {
  _SBINHeader header;
  const EResult read = ReadHeader(s, &header);
  if (read != Success) {
    return read;
  }
  const EResult verified = VerifyHeader(header);
  // On failure out keeps its old value.
  if (verified == Success) {
    out = GetBinTag(&header);
  }
  return verified;
}

bool QBINFileInputStream::IsBIN(CVeskFileInputStream& s) {
  _SBINHeader header;
  // Looks at the header alone; a file with a wrong checksum can still pass.
  return ReadHeader(s, &header) == Success && VerifyHeader(header) == Success;
}

bool QBINFileInputStream::IsChecksumOk() {
  if (m_size < kChecksumSize || !m_file->IsOpened()) {
    return false;
  }
  const wxFileOffset old = CVeskFileInputStream::TellI();
  bool ok = CVeskFileInputStream::SeekI(0) == 0;
  uint16_t crc = 0;
  if (ok) {
    ok = ChecksumOf(
        m_size - kChecksumSize,
        [this](unsigned char* buffer, uint32_t count) {
          // The base's Read, because the CRC covers the header too and m_position must not move.
          CVeskFileInputStream::Read(buffer, count);
          return LastRead();
        },
        crc);
  }
  if (ok) {
    unsigned char stored[kChecksumSize];
    // Needs no seek: after the covered bytes the file stands exactly at the stored checksum.
    CVeskFileInputStream::Read(stored, kChecksumSize);
    ok = LastRead() == kChecksumSize && Get16(stored) == crc;
  }
  if (old != wxInvalidOffset) {
    CVeskFileInputStream::SeekI(old);
  }
  return ok;
}

uint32_t QBINFileInputStream::PayloadEnd() const {
  // A file position, not a payload length. In a file of 10 bytes it is 8, below the starting
  // m_position, so Read delivers nothing and Eof is true at once.
  return m_size >= kChecksumSize ? m_size - kChecksumSize : 0;
}

QBINFileOutputStream::QBINFileOutputStream(const wxString& path, const CFile& meta)
    : CVeskFileOutputStream(path, meta) {
  if (!m_file->IsOpened()) {
    m_result = FileError;
    return;
  }
  // Stands for the header until Close, so an unfinished file never passes as
  // a program file: it has no checksum.
  const unsigned char placeholder[kHeaderSize] = {};
  // Also moves the file to kHeaderSize, so the first payload byte lands right behind the header.
  wxFileOutputStream::Write(placeholder, sizeof placeholder);
}

wxFileOffset QBINFileOutputStream::SeekO(wxFileOffset pos, wxSeekMode mode) {
  // The toolkit asserts on the length of a file it could not open.
  if (!m_file->IsOpened()) {
    return wxInvalidOffset;
  }
  wxFileOffset base = 0;
  if (mode == wxFromCurrent) {
    base = TellO();
  } else if (mode == wxFromEnd) {
    base = wxFileOutputStream::GetLength() - kHeaderSize;
  }
  // A negative base means that TellO failed or that the file is shorter than its header. The lower
  // limit on pos keeps the target out of the header: from position 10, -10 is accepted and -11
  // refused.
  if (base < 0 || pos < -base || pos > std::numeric_limits<int32_t>::max()) {
    return wxInvalidOffset;
  }
  const wxFileOffset at = wxFileOutputStream::SeekO(base + pos + kHeaderSize, wxFromStart);
  return at == wxInvalidOffset ? wxInvalidOffset : at - kHeaderSize;
}

wxFileOffset QBINFileOutputStream::TellO() const {
  const wxFileOffset at = wxFileOutputStream::TellO();
  return at == wxInvalidOffset ? wxInvalidOffset : at - kHeaderSize;
}

_SBINHeader QBINFileOutputStream::HeaderOf(const CFile& meta) {
  // Starts out all zero, so a type of two characters leaves two zero bytes, where GetBinTag stops.
  _SBINHeader header{};
  std::memcpy(header.tag, kTagBIN, sizeof kTagBIN);
  header.version = 0;
  header.bank = static_cast<uint16_t>(meta.bank);
  header.program = static_cast<int16_t>(static_cast<uint16_t>(meta.program));
  header.reserved = meta.reserved;
  const wxString ext = CFile::Type2Ext(meta.type);
  for (size_t i = 0; i < ext.length() && i < sizeof header.contentTag; ++i) {
    header.contentTag[i] = static_cast<char>(ext[i].GetValue());
  }
  header.extra = meta.extra;
  return header;
}

bool QBINFileOutputStream::WriteWhole(const wxString& path, const CFile& meta,
                                      const unsigned char* data, size_t size) {
  // Keeps the whole file within 32 bits, the largest the reader measures; subtracting from the
  // limit avoids an overflow in the sum.
  if (size > std::numeric_limits<uint32_t>::max() - kHeaderSize - kChecksumSize) {
    return false;
  }
  std::vector<unsigned char> bytes(kHeaderSize + size + kChecksumSize);
  unsigned char header[kHeaderSize];
  Encode(HeaderOf(meta), header);
  std::memcpy(bytes.data(), header, kHeaderSize);
  if (size > 0) {
    std::memcpy(bytes.data() + kHeaderSize, data, size);
  }
  const uint32_t covered = static_cast<uint32_t>(kHeaderSize + size);
  // Must come before the header is cleared below: the CRC has to cover the real header, which is
  // what the file holds in the end.
  Put16(bytes.data() + covered, Quor::CRC::Get16(bytes.data(), covered, 0xFFFF));
  // The header's place holds zeros until the rest is all there.
  std::memset(bytes.data(), 0, kHeaderSize);
  wxLogNull quiet;
  wxFile file;
  if (!file.Open(path, wxFile::write)) {
    return false;
  }
  // The header is written last, so a run that breaks off earlier leaves zeros where readers look
  // for the tag.
  const bool ok = file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Seek(0) == 0 &&
                  file.Write(header, kHeaderSize) == kHeaderSize;
  // Close stands first so that it is also called after a failed write.
  return file.Close() && ok;
}

bool QBINFileOutputStream::Close() {
  // A second Close finds the file no longer open and fails, so the checksum is not appended twice.
  bool ok = m_result == Success && m_file->IsOpened();
  if (ok) {
    m_header = HeaderOf(*m_meta);
    unsigned char bytes[kHeaderSize];
    Encode(m_header, bytes);
    ok = wxFileOutputStream::SeekO(0, wxFromStart) == 0;
    if (ok) {
      wxFileOutputStream::Write(bytes, sizeof bytes);
      ok = LastWrite() == sizeof bytes && m_result == Success;
    }
  }
  wxLogNull quiet;
  // Closes the file also when the header could not be written; the verdict follows after that.
  const bool closed = m_file->IsOpened() && wxFileOutputStream::Close();
  // A file whose payload or header did not all reach the disk gets no checksum.
  if (!ok || !closed) {
    return false;
  }
  // Only after closing, since WriteCRC reads the file back through a handle of its own.
  return WriteCRC();
}

bool QBINFileOutputStream::WriteCRC() {
  if (!Ivra::FileSystem::Fix_DoesFileExist(m_fileName)) {
    return false;
  }
  wxLogNull quiet;
  wxFile file;
  if (!file.Open(m_fileName, wxFile::read_write)) {
    return false;
  }
  const wxFileOffset length = file.Length();
  if (length < 0 || length > std::numeric_limits<uint32_t>::max()) {
    return false;
  }
  uint16_t crc = 0;
  const bool read = ChecksumOf(
      static_cast<uint32_t>(length),
      [&file](unsigned char* buffer, uint32_t count) {
        const ssize_t got = file.Read(buffer, count);
        // A failed read returns a negative count; as 0 it becomes a short read, which ChecksumOf
        // refuses.
        return got < 0 ? 0u : static_cast<uint32_t>(got);
      },
      crc);
  // The checksum is appended behind everything it covers: a file of 98 bytes grows to 100.
  if (!read || file.SeekEnd() == wxInvalidOffset) {
    return false;
  }
  unsigned char stored[kChecksumSize];
  Put16(stored, crc);
  return file.Write(stored, sizeof stored) == sizeof stored && file.Close();
}

}  // namespace File
