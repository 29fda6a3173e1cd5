#include "ivra/zip/Archive.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/zipstrm.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/FileError.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/ZipEntryModDate.h"

// The toolkit logs what goes wrong inside its ZIP streams; in the GUI that
// would be message boxes of its own. Every operation keeps it quiet
// (wxLogNull) and reports through its result and GetFailure alone.

namespace Ivra {
namespace Zip {

namespace {

using FileSystem::CFileDescriptor;
using FileSystem::NativePath;
using FileSystem::WithoutTrailingSlashes;

constexpr size_t kBufferSize = 65536;
constexpr size_t kZipBlock = kBufferSize;
constexpr size_t kUnZipBlock = kBufferSize - 1;

// General-purpose flags this reader cannot honour: traditional encryption,
// patch data, strong encryption, masked local headers.
constexpr int kRefusedFlags = 0x0001 | 0x0020 | 0x0040 | 0x2000;
constexpr uint32_t kLocalHeaderMagic = 0x04034b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint32_t kEndMagic = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxComment = 65535;

double Percent(double done, double total) {
  return total > 0 ? done / total * 100.0 : 100.0;
}

uint32_t Little16(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Little32(const unsigned char* p) {
  return Little16(p) | Little16(p + 2) << 16;
}

// Every byte, or the errno of the write that failed.
int WriteFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (wrote == 0) {
      return EIO;
    }
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return 0;
}

// ---------------------------------------------------------------- writing

// The archive's bytes into a descriptor, keeping the reason of the first
// write that failed (the toolkit's file stream keeps only that one did).
class CDescriptorOutput : public wxOutputStream {
public:
  explicit CDescriptorOutput(int fd) : m_fd(fd) {}

  [[nodiscard]] int GetError() const { return m_error; }
  bool IsSeekable() const override { return true; }
  wxFileOffset GetLength() const override {
    struct stat info;
    return ::fstat(m_fd, &info) == 0 ? static_cast<wxFileOffset>(info.st_size) : wxInvalidOffset;
  }

protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    const int error = WriteFully(m_fd, static_cast<const char*>(buffer), size);
    if (error != 0) {
      if (m_error == 0) {
        m_error = error;
      }
      m_lasterror = wxSTREAM_WRITE_ERROR;
      return 0;
    }
    return size;
  }
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override {
    const int whence = mode == wxFromCurrent ? SEEK_CUR : mode == wxFromEnd ? SEEK_END : SEEK_SET;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(pos), whence);
    return at < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(at);
  }
  wxFileOffset OnSysTell() const override {
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(at);
  }

private:
  int m_fd;
  int m_error = 0;
};

// A new file beside target, made exclusively: never an existing file, never
// through a link. It gets the mode of a new file, or, when it is to replace a
// regular file, that file's permission bits (and owner and group where the
// system lets us), before any data is in it. 0 or the errno.
int CreateBeside(const wxString& target, bool replace, CFileDescriptor& fd, wxString& path) {
  const wxFileName place(target);
  std::random_device seed;
  std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed() ^
                         static_cast<uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Short and fixed in form, so that any bank file name leaves room for it.
    const wxString name =
        wxString::Format(".tamvex-bank-%016llx", static_cast<unsigned long long>(random()));
    path = wxFileName(place.GetPath(), name).GetFullPath();
    fd.Reset(::open(path.fn_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.IsOk()) {
      break;
    }
    if (errno != EEXIST) {
      return errno;
    }
  }
  if (!fd.IsOk()) {
    return EEXIST;
  }
  struct stat old;
  if (replace && ::lstat(target.fn_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
        // Only a privileged user may give a file away: the new one stays
        // this user's, as any file it makes.
      }
    }
    // After the owner: a change of owner clears some of the bits.
    (void)::fchmod(fd.Get(), old.st_mode & 0777);
  }
  return 0;
}

// The finished archive into its place. Without replace nothing that is
// there, whatever it is and whenever it came, is ever overwritten: the
// system refuses the rename (or the link) when the name is taken. 0 or the
// errno.
int PutInPlace(const wxString& temporary, const wxString& target, bool replace) {
  const std::string from = NativePath(temporary);
  const std::string to = NativePath(target);
  if (replace) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return errno;
  }
  // A file system that cannot rename without replacing can still make a
  // second name only where there is none.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno;
  }
  ::unlink(from.c_str());
  return 0;
}

// So that the rename that put the bank file in place survives a crash too.
void SyncFolderOf(const wxString& path) {
  wxString folder = wxFileName(path).GetPath();
  if (folder.empty()) {
    folder = ".";
  }
  const CFileDescriptor fd(::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.IsOk()) {
    ::fsync(fd.Get());
  }
}

// The file's path below folder with forward slashes; a file outside folder
// would give a name no reader may unpack.
bool EntryName(const wxString& file, const wxString& folder, wxString& name) {
  wxFileName relative(file);
  if (!relative.MakeRelativeTo(folder) || relative.IsAbsolute()) {
    return false;
  }
  name = relative.GetFullPath(wxPATH_UNIX);
  return !name.empty() && name != ".." && !name.StartsWith("../");
}

// What went wrong adding an entry: the file to pack (its errno) or the
// archive being written (the output's errno).
struct SAddFailure {
  bool source = false;
  int error = 0;
};

// Adds one file as a stored entry. False on a read or write error; cancelled
// is set when the sink asks for it (the entry then ends with what was copied).
bool AddEntry(wxZipOutputStream& zip, const CDescriptorOutput& out, const wxString& file,
              const wxString& folder, std::vector<char>& buffer, IZip& progress, double& before,
              double total, bool& cancelled, SAddFailure& failure) {
  const CFileDescriptor in(::open(file.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info;
  if (!in.IsOk() || ::fstat(in.Get(), &info) != 0) {
    failure = {true, errno};
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    failure = {true, FileSystem::kErrorNotRegularFile};
    return false;
  }
  const wxFileOffset size = static_cast<wxFileOffset>(info.st_size);
  wxDateTime t;
  wxString name;
  if (!FileSystem::Fix_GetFileTimes(file, nullptr, &t, nullptr) || !EntryName(file, folder, name)) {
    failure = {true, ENOENT};
    return false;
  }
  auto* entry = new wxZipEntry(name, t, wxInvalidOffset);
  FixZipEntryModDate(entry, t);
  if (!zip.PutNextEntry(entry)) {
    failure = {false, out.GetError() != 0 ? out.GetError() : EIO};
    return false;
  }
  // Copies what the file held when it was measured, so a file that grows
  // meanwhile cannot keep the loop going.
  wxFileOffset done = 0;
  while (done < size) {
    const size_t ask = static_cast<size_t>(std::min<wxFileOffset>(kZipBlock, size - done));
    const ssize_t got = ::read(in.Get(), buffer.data(), ask);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      failure = {true, got < 0 ? errno : EIO};
      return false;
    }
    zip.Write(buffer.data(), static_cast<size_t>(got));
    if (zip.LastWrite() != static_cast<size_t>(got)) {
      failure = {false, out.GetError() != 0 ? out.GetError() : EIO};
      return false;
    }
    done += got;
    if (progress.OnProgress(Percent(before + static_cast<double>(done), total))) {
      cancelled = true;
      break;
    }
  }
  before += static_cast<double>(size);
  if (!zip.CloseEntry()) {
    failure = {false, out.GetError() != 0 ? out.GetError() : EIO};
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- reading

// Only a regular file: a FIFO or a device would block or never end. 0 or the
// reason.
int OpenArchive(const wxString& path, CFileDescriptor& fd) {
  fd.Reset(::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info;
  if (!fd.IsOk() || ::fstat(fd.Get(), &info) != 0) {
    return errno;
  }
  if (!S_ISREG(info.st_mode)) {
    return FileSystem::kErrorNotRegularFile;
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return errno;
  }
  return 0;
}

// The archive as the toolkit's reader sees it: read by position from the
// descriptor, and ending right after the end-of-central-directory record,
// whose comment length reads as 0. The toolkit looks for that record only
// within fewer bytes from the end than the longest comment takes, and so
// refuses valid archives with a comment of nearly 64 KiB; it never reads the
// comment.
class CArchiveInput : public wxInputStream {
public:
  explicit CArchiveInput(int fd) : m_fd(fd) {
    struct stat info;
    if (::fstat(fd, &info) == 0) {
      m_length = static_cast<wxFileOffset>(info.st_size);
    } else {
      m_error = errno;
      m_lasterror = wxSTREAM_READ_ERROR;
    }
    LocateEnd();
  }

  // The errno of a read that failed; 0 when every read worked.
  [[nodiscard]] int GetError() const { return m_error; }
  bool IsSeekable() const override { return true; }
  wxFileOffset GetLength() const override { return m_length; }

protected:
  size_t OnSysRead(void* buffer, size_t size) override {
    if (m_position >= m_length) {
      m_lasterror = wxSTREAM_EOF;
      return 0;
    }
    size = static_cast<size_t>(
        std::min<wxFileOffset>(static_cast<wxFileOffset>(size), m_length - m_position));
    ssize_t got;
    do {
      got = ::pread(m_fd, buffer, size, static_cast<off_t>(m_position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      m_error = errno;
      m_lasterror = wxSTREAM_READ_ERROR;
      return 0;
    }
    if (got == 0) {
      m_lasterror = wxSTREAM_EOF;
      return 0;
    }
    // The comment length, as the record the reader is shown says it.
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (wxFileOffset at = m_commentLength; at < m_commentLength + 2; ++at) {
      if (m_commentLength >= 0 && at >= m_position && at < m_position + got) {
        bytes[at - m_position] = 0;
      }
    }
    m_position += got;
    return static_cast<size_t>(got);
  }
  wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override {
    const wxFileOffset base = mode == wxFromCurrent ? m_position : mode == wxFromEnd ? m_length : 0;
    const wxFileOffset at = base + pos;
    if (at < 0 || at > m_length) {
      return wxInvalidOffset;
    }
    m_position = at;
    return at;
  }
  wxFileOffset OnSysTell() const override { return m_position; }

private:
  // The last end record's signature within reach of the largest comment, as
  // the toolkit itself takes it; without one the reader sees the whole file
  // and refuses it.
  void LocateEnd() {
    if (m_length < static_cast<wxFileOffset>(kEndSize)) {
      return;
    }
    const wxFileOffset reach =
        std::min<wxFileOffset>(m_length, static_cast<wxFileOffset>(kEndSize + kMaxComment));
    std::vector<unsigned char> tail(static_cast<size_t>(reach));
    const wxFileOffset start = m_length - reach;
    if (::pread(m_fd, tail.data(), tail.size(), static_cast<off_t>(start)) !=
        static_cast<ssize_t>(tail.size())) {
      return;
    }
    for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
      if (Little32(&tail[at]) == kEndMagic) {
        m_length = start + static_cast<wxFileOffset>(at + kEndSize);
        m_commentLength = m_length - 2;
        return;
      }
    }
  }

  int m_fd;
  wxFileOffset m_length = 0;
  wxFileOffset m_position = 0;
  // Where the end record's comment length lies, or -1.
  wxFileOffset m_commentLength = -1;
  int m_error = 0;
};

// A name that stays below the folder and names one path only: relative,
// without empty, "." or ".." components and without zero bytes. A folder
// entry may end with one slash.
bool IsSafeName(std::string name, bool mayEndWithSlash) {
  if (mayEndWithSlash && !name.empty() && name.back() == '/') {
    name.pop_back();
  }
  if (name.empty() || name.find('\0') != std::string::npos) {
    return false;
  }
  for (size_t start = 0;;) {
    const size_t end = name.find('/', start);
    const std::string part =
        name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") {
      return false;
    }
    if (end == std::string::npos) {
      return true;
    }
    start = end + 1;
  }
}

// Whether the system can name the file the entry becomes: every component
// within NAME_MAX, and the whole path below the folder within PATH_MAX, since
// the program files are read by their paths once unpacked.
bool FitsBelow(const std::string& name, size_t folderLength) {
  if (folderLength + 1 + name.length() + 1 > PATH_MAX) {
    return false;
  }
  for (size_t start = 0; start <= name.length();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) {
      end = name.length();
    }
    if (end - start > NAME_MAX) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// The toolkit drops leading slashes and cuts a name at a zero byte before it
// reports it, so an absolute or cut name is seen only in the archive's own
// bytes: the entry's local header, where its data begins.
bool IsLocalHeaderSafe(int archive, const wxZipEntry& entry) {
  const wxFileOffset offset = entry.GetOffset();
  unsigned char header[kLocalHeaderSize];
  if (offset < 0 ||
      ::pread(archive, header, sizeof header, offset) != static_cast<ssize_t>(sizeof header) ||
      Little32(header) != kLocalHeaderMagic) {
    return false;
  }
  const uint32_t flags = Little16(header + 6);
  const uint32_t method = Little16(header + 8);
  if ((flags & kRefusedFlags) != 0 ||
      (method != wxZIP_METHOD_STORE && method != wxZIP_METHOD_DEFLATE)) {
    return false;
  }
  std::string name(Little16(header + 26), '\0');
  if (!name.empty() &&
      ::pread(archive, &name[0], name.size(), offset + static_cast<off_t>(sizeof header)) !=
          static_cast<ssize_t>(name.size())) {
    return false;
  }
  return IsSafeName(name, true);
}

// Everything an entry must be before it costs anything: both passes over the
// archive run every entry through one of these.
class CEntryCheck {
public:
  enum EVerdict { kAccepted, kRefused, kTooLong };

  CEntryCheck(int archive, size_t folderLength)
      : m_archive(archive), m_folderLength(folderLength) {}

  [[nodiscard]] EVerdict Accept(const wxZipEntry& entry) {
    if (++m_count > CArchive::kMaxEntries) {
      return kRefused;
    }
    const int method = entry.GetMethod();
    if ((entry.GetFlags() & kRefusedFlags) != 0 ||
        (method != wxZIP_METHOD_STORE && method != wxZIP_METHOD_DEFLATE)) {
      return kRefused;
    }
    const wxFileOffset size = entry.GetSize();
    if (size < 0 || static_cast<uint64_t>(size) > CArchive::kMaxUnpackedSize - m_total) {
      return kRefused;
    }
    m_total += static_cast<uint64_t>(size);
    const wxString name = entry.GetInternalName();
    const wxScopedCharBuffer bytes = name.utf8_str();
    if (!IsSafeName(std::string(bytes.data(), bytes.length()), false) ||
        !IsLocalHeaderSafe(m_archive, entry)) {
      return kRefused;
    }
    // Two entries of one name would leave the content to the order of
    // unpacking.
    if (!m_names.insert(name).second) {
      return kRefused;
    }
    const wxCharBuffer onDisk = name.fn_str();
    if (!onDisk.data() || onDisk.length() == 0) {
      return kRefused;
    }
    return FitsBelow(std::string(onDisk.data(), onDisk.length()), m_folderLength) ? kAccepted
                                                                                  : kTooLong;
  }

  [[nodiscard]] unsigned Count() const { return m_count; }
  [[nodiscard]] uint64_t Total() const { return m_total; }

private:
  int m_archive;
  size_t m_folderLength;
  unsigned m_count = 0;
  uint64_t m_total = 0;
  std::set<wxString> m_names;
};

// Opens (making what is missing) the first `count` folders of parts below
// root, one at a time and never through a link, so nothing lands outside root
// whatever was there before. 0 or the errno.
int OpenFolders(int root, const wxArrayString& parts, size_t count, CFileDescriptor& current) {
  current.Reset(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!current.IsOk()) {
    return errno;
  }
  for (size_t i = 0; i < count; ++i) {
    const wxCharBuffer part = parts[i].fn_str();
    if (!part.data() || part.length() == 0) {
      return EINVAL;
    }
    const bool made = ::mkdirat(current.Get(), part.data(), 0700) == 0;
    if (!made && errno != EEXIST) {
      return errno;
    }
    CFileDescriptor next(
        ::openat(current.Get(), part.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.IsOk()) {
      return errno;
    }
    // A file-creation mask that takes the owner's bits must not leave a
    // folder nothing can be unpacked into.
    if (made && ::fchmod(next.Get(), 0700) != 0) {
      return errno;
    }
    current = std::move(next);
  }
  return 0;
}

struct timespec ToTimespec(const wxDateTime& t) {
  const wxLongLong ms = t.GetValue();
  wxLongLong seconds = ms / 1000;
  wxLongLong rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    seconds -= 1;
  }
  struct timespec spec;
  spec.tv_sec = static_cast<time_t>(seconds.GetValue());
  spec.tv_nsec = static_cast<long>(rest.GetValue()) * 1000000L;
  return spec;
}

// How one entry's copy ended.
struct SCopy {
  int result = CArchive::kDone;
  // For a failure: the errno of writing below the folder, or 0 when the
  // archive's data were at fault.
  int error = 0;
};

// Copies one entry into the file leaf of folder and gives it the entry's
// time. The copy stops at the declared size, every read must deliver data
// (the toolkit's stream can deliver nothing without reaching its end), and the
// entry must then end and match its CRC-32.
SCopy Extract(wxZipInputStream& zip, const wxZipEntry& entry, int folder, const wxString& leaf,
              const wxDateTime& t, std::vector<char>& buffer, IZip& progress, uint64_t before,
              uint64_t total) {
  const wxCharBuffer name = leaf.fn_str();
  if (!name.data() || name.length() == 0) {
    return {CArchive::kFailed, 0};
  }
  CFileDescriptor fd(::openat(folder, name.data(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              0666));
  struct stat info;
  if (!fd.IsOk() || ::fstat(fd.Get(), &info) != 0) {
    return {CArchive::kFailed, errno};
  }
  if (!S_ISREG(info.st_mode)) {
    return {CArchive::kFailed, FileSystem::kErrorNotRegularFile};
  }
  const uint64_t size = static_cast<uint64_t>(entry.GetSize());
  uint64_t done = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  bool cancelled = false;
  while (done < size && !cancelled) {
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(kUnZipBlock, size - done));
    zip.Read(buffer.data(), ask);
    const size_t got = zip.LastRead();
    if (got == 0) {
      return {CArchive::kFailed, 0};
    }
    const int error = WriteFully(fd.Get(), buffer.data(), got);
    if (error != 0) {
      return {CArchive::kFailed, error};
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    done += got;
    cancelled = progress.OnProgress(
        Percent(static_cast<double>(before + done), static_cast<double>(total)));
  }
  if (!cancelled) {
    char beyond;
    zip.Read(&beyond, 1);
    if (zip.LastRead() != 0 || zip.GetLastError() != wxSTREAM_EOF || crc != entry.GetCrc()) {
      return {CArchive::kFailed, 0};
    }
    const struct timespec times[2] = {ToTimespec(t), ToTimespec(t)};
    if (::futimens(fd.Get(), times) != 0) {
      return {CArchive::kFailed, errno};
    }
  }
  // Some file systems report a failed write only here.
  if (::close(fd.Release()) != 0) {
    return {CArchive::kFailed, errno};
  }
  return {cancelled ? CArchive::kCancelled : CArchive::kDone, 0};
}

}  // namespace

CArchive::CArchive(const wxString& archive, IZip& progress)
    : m_archive(archive), m_progress(progress) {}

int CArchive::Fail(EFailure where, int error, const wxString& entry) {
  m_failure.where = where;
  m_failure.error = error;
  m_failure.entry = entry;
  return kFailed;
}

bool CArchive::CheckWritable() {
  wxLogNull quiet;
  m_failure = SFailure();
  struct stat info;
  if (::lstat(m_archive.fn_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      return Fail(kArchiveFile, EISDIR) == kDone;
    }
    if (!m_replace) {
      return Fail(kArchiveFile, EEXIST) == kDone;
    }
  } else if (errno != ENOENT) {
    // A name too long, a part of the path that is no folder, or one that
    // may not be searched.
    return Fail(kArchiveFile, errno) == kDone;
  }
  CFileDescriptor fd;
  wxString probe;
  const int created = CreateBeside(m_archive, false, fd, probe);
  if (created != 0) {
    return Fail(kArchiveFolder, created) == kDone;
  }
  // Room for the archive, taken for real and given back: an empty file can
  // be made on a full disk.
  const int reserved = ::posix_fallocate(fd.Get(), 0, kWritableProbeSize);
  ::unlink(probe.fn_str());
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
    return Fail(kArchiveFolder, reserved) == kDone;
  }
  return true;
}

bool CArchive::CheckReadable() {
  m_failure = SFailure();
  CFileDescriptor fd;
  const int opened = OpenArchive(m_archive, fd);
  return opened == 0 || Fail(kArchiveFile, opened) == kDone;
}

int CArchive::Zip(const wxArrayString& files, const wxString& folder) {
  wxLogNull quiet;
  m_failure = SFailure();
  double total = 0;
  for (const wxString& file : files) {
    const wxULongLong size = wxFileName::GetSize(file);
    if (size != wxInvalidSize) {
      total += size.ToDouble();
    }
  }
  CFileDescriptor fd;
  wxString temporary;
  const int created = CreateBeside(m_archive, m_replace, fd, temporary);
  if (created != 0) {
    return Fail(kArchiveFolder, created);
  }
  bool cancelled = false;
  SAddFailure failure;
  wxString failedFile;
  {
    CDescriptorOutput out(fd.Get());
    {
      wxZipOutputStream zip(out, 0);
      std::vector<char> buffer(kBufferSize);
      double before = 0;
      for (size_t i = 0; i < files.size() && failure.error == 0 && !cancelled; ++i) {
        if (!AddEntry(zip, out, files[i], folder, buffer, m_progress, before, total, cancelled,
                      failure)) {
          failedFile = files[i];
        }
      }
      if (!zip.Close() && failure.error == 0) {
        failure = {false, out.GetError() != 0 ? out.GetError() : EIO};
      }
    }
    // On the disk before it takes the bank file's place.
    if (failure.error == 0 && !cancelled && ::fsync(fd.Get()) != 0) {
      failure = {false, errno};
    }
  }
  if (::close(fd.Release()) != 0 && failure.error == 0 && !cancelled) {
    failure = {false, errno};
  }
  if (failure.error != 0 || cancelled) {
    ::unlink(temporary.fn_str());
    if (cancelled && failure.error == 0) {
      return kCancelled;
    }
    if (failure.source) {
      wxString name;
      if (!EntryName(failedFile, folder, name)) {
        name = wxFileName(failedFile).GetFullName();
      }
      return Fail(kFolderEntry, failure.error, name);
    }
    return Fail(kArchiveFile, failure.error);
  }
  const int placed = PutInPlace(temporary, m_archive, m_replace);
  if (placed != 0) {
    ::unlink(temporary.fn_str());
    return Fail(kArchiveFile, placed);
  }
  SyncFolderOf(m_archive);
  return kDone;
}

int CArchive::UnZip(const wxString& folder) {
  wxLogNull quiet;
  m_failure = SFailure();
  CFileDescriptor fd;
  const int opened = OpenArchive(m_archive, fd);
  if (opened != 0) {
    return Fail(kArchiveFile, opened);
  }
  const size_t folderLength = WithoutTrailingSlashes(NativePath(folder)).length();
  CArchiveInput in(fd.Get());
  // What the archive's bytes are at fault for, or the read that failed.
  auto refused = [&](CEntryCheck::EVerdict verdict, const wxZipEntry* entry) {
    if (in.GetError() != 0) {
      return Fail(kArchiveFile, in.GetError());
    }
    if (verdict == CEntryCheck::kTooLong && entry != nullptr) {
      return Fail(kFolderEntry, ENAMETOOLONG, entry->GetInternalName());
    }
    return Fail(kArchiveContent, 0);
  };
  uint64_t total = 0;
  {
    // The walk must end at the archive's end, not at a read error.
    CEntryCheck survey(fd.Get(), folderLength);
    wxZipInputStream zip(in);
    for (;;) {
      const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
      if (!entry) {
        if (zip.GetLastError() != wxSTREAM_EOF || survey.Count() == 0) {
          return refused(CEntryCheck::kRefused, nullptr);
        }
        break;
      }
      const CEntryCheck::EVerdict verdict = survey.Accept(*entry);
      if (verdict != CEntryCheck::kAccepted) {
        return refused(verdict, entry.get());
      }
    }
    total = survey.Total();
  }
  if (in.SeekI(0) != 0) {
    return refused(CEntryCheck::kRefused, nullptr);
  }
  // The folder itself is the caller's; everything below it is reached from
  // its descriptor.
  (void)FileSystem::Fix_CreateDir(folder);
  const CFileDescriptor root(::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.IsOk()) {
    return Fail(kFolderEntry, errno);
  }
  wxZipInputStream zip(in);
  CEntryCheck check(fd.Get(), folderLength);
  std::vector<char> buffer(kBufferSize);
  uint64_t before = 0;
  for (;;) {
    const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry) {
      return zip.GetLastError() == wxSTREAM_EOF ? static_cast<int>(kDone)
                                                : refused(CEntryCheck::kRefused, nullptr);
    }
    // Checked again: the file is read a second time.
    const CEntryCheck::EVerdict verdict = check.Accept(*entry);
    if (verdict != CEntryCheck::kAccepted) {
      return refused(verdict, entry.get());
    }
    const wxString name = entry->GetInternalName();
    const wxArrayString parts = wxSplit(name, '/', '\0');
    const bool isFolder = entry->IsDir();
    CFileDescriptor parent;
    const int made =
        OpenFolders(root.Get(), parts, isFolder ? parts.size() : parts.size() - 1, parent);
    if (made != 0) {
      return Fail(kFolderEntry, made, name);
    }
    if (isFolder) {
      continue;
    }
    wxDateTime t;
    GetZipEntryModDate(entry.get(), t);
    const SCopy copied =
        Extract(zip, *entry, parent.Get(), parts.Last(), t, buffer, m_progress, before, total);
    if (copied.result == kCancelled) {
      return kCancelled;
    }
    if (copied.result != kDone) {
      return copied.error != 0 ? Fail(kFolderEntry, copied.error, name)
                               : refused(CEntryCheck::kRefused, nullptr);
    }
    before += static_cast<uint64_t>(entry->GetSize());
  }
}

}  // namespace Zip
}  // namespace Ivra
