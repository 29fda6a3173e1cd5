#include "ivra/zip/Archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/FileSystem.h"
#include "ivra/zip/ZipEntryModDate.h"

// The toolkit logs what goes wrong inside its file and ZIP streams; in the GUI
// that would be message boxes of its own. Both operations keep it quiet
// (wxLogNull) and report through their result alone.

namespace Ivra {
namespace Zip {

namespace {

using FileSystem::CFileDescriptor;

constexpr size_t kBufferSize = 65536;
constexpr size_t kZipBlock = kBufferSize;
constexpr size_t kUnZipBlock = kBufferSize - 1;

// General-purpose flags this reader cannot honour: traditional encryption,
// patch data, strong encryption, masked local headers.
constexpr int kRefusedFlags = 0x0001 | 0x0020 | 0x0040 | 0x2000;
constexpr uint32_t kLocalHeaderMagic = 0x04034b50;
constexpr size_t kLocalHeaderSize = 30;

double Percent(double done, double total) {
  return total > 0 ? done / total * 100.0 : 100.0;
}

uint32_t Little16(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t Little32(const unsigned char* p) {
  return Little16(p) | Little16(p + 2) << 16;
}

// ---------------------------------------------------------------- writing

// A new file beside target, made exclusively: never an existing file, never
// through a link. It gets the mode of a new file, which the archive keeps.
bool CreateBeside(const wxString& target, CFileDescriptor& fd, wxString& path) {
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
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

// So that the rename that replaced the bank file survives a crash too.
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

// Adds one file as a stored entry. False on a read or write error; cancelled
// is set when the sink asks for it (the entry then ends with what was copied).
bool AddEntry(wxZipOutputStream& zip, const wxString& file, const wxString& folder,
              std::vector<char>& buffer, IZip& progress, double& before, double total,
              bool& cancelled) {
  wxFileInputStream in(file);
  if (!in.IsOk()) {
    return false;
  }
  const wxFileOffset size = in.GetLength();
  wxDateTime t;
  wxString name;
  if (size < 0 || !FileSystem::Fix_GetFileTimes(file, nullptr, &t, nullptr) ||
      !EntryName(file, folder, name)) {
    return false;
  }
  auto* entry = new wxZipEntry(name, t, wxInvalidOffset);
  FixZipEntryModDate(entry, t);
  if (!zip.PutNextEntry(entry)) {
    return false;
  }
  // Copies what the file held when it was measured, so a file that grows
  // meanwhile cannot keep the loop going.
  wxFileOffset done = 0;
  while (done < size) {
    const size_t ask = static_cast<size_t>(std::min<wxFileOffset>(kZipBlock, size - done));
    in.Read(buffer.data(), ask);
    const size_t got = in.LastRead();
    if (got == 0) {
      return false;
    }
    zip.Write(buffer.data(), got);
    if (zip.LastWrite() != got) {
      return false;
    }
    done += static_cast<wxFileOffset>(got);
    if (progress.OnProgress(Percent(before + static_cast<double>(done), total))) {
      cancelled = true;
      break;
    }
  }
  before += static_cast<double>(size);
  return zip.CloseEntry();
}

// ---------------------------------------------------------------- reading

// Only a regular file: a FIFO or a device would block or never end.
CFileDescriptor OpenArchive(const wxString& path) {
  CFileDescriptor fd(::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd.IsOk() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return CFileDescriptor();
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags == -1 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return CFileDescriptor();
  }
  return fd;
}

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
  explicit CEntryCheck(int archive) : m_archive(archive) {}

  [[nodiscard]] bool Accept(const wxZipEntry& entry) {
    if (++m_count > CArchive::kMaxEntries) {
      return false;
    }
    const int method = entry.GetMethod();
    if ((entry.GetFlags() & kRefusedFlags) != 0 ||
        (method != wxZIP_METHOD_STORE && method != wxZIP_METHOD_DEFLATE)) {
      return false;
    }
    const wxFileOffset size = entry.GetSize();
    if (size < 0 || static_cast<uint64_t>(size) > CArchive::kMaxUnpackedSize - m_total) {
      return false;
    }
    m_total += static_cast<uint64_t>(size);
    const wxString name = entry.GetInternalName();
    const wxScopedCharBuffer bytes = name.utf8_str();
    if (!IsSafeName(std::string(bytes.data(), bytes.length()), false) ||
        !IsLocalHeaderSafe(m_archive, entry)) {
      return false;
    }
    // Two entries of one name would leave the content to the order of
    // unpacking.
    return m_names.insert(name).second;
  }

  [[nodiscard]] unsigned Count() const { return m_count; }
  [[nodiscard]] uint64_t Total() const { return m_total; }

private:
  int m_archive;
  unsigned m_count = 0;
  uint64_t m_total = 0;
  std::set<wxString> m_names;
};

// The walk must end at the archive's end, not at a read error.
bool Survey(wxInputStream& in, CEntryCheck& check) {
  wxZipInputStream zip(in);
  for (;;) {
    const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry) {
      return zip.GetLastError() == wxSTREAM_EOF;
    }
    if (!check.Accept(*entry)) {
      return false;
    }
  }
}

// Opens (making what is missing) the first `count` folders of parts below
// root, one at a time and never through a link, so nothing lands outside root
// whatever was there before.
CFileDescriptor OpenFolders(int root, const wxArrayString& parts, size_t count) {
  CFileDescriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (size_t i = 0; i < count && current.IsOk(); ++i) {
    const wxCharBuffer part = parts[i].fn_str();
    if (!part.data() || part.length() == 0) {
      return CFileDescriptor();
    }
    if (::mkdirat(current.Get(), part.data(), 0777) != 0 && errno != EEXIST) {
      return CFileDescriptor();
    }
    current = CFileDescriptor(
        ::openat(current.Get(), part.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return current;
}

// Copies one entry into the file leaf of folder. The copy stops at the
// declared size, every read must deliver data (the toolkit's stream can
// deliver nothing without reaching its end), and the entry must then end and
// match its CRC-32.
int Extract(wxZipInputStream& zip, const wxZipEntry& entry, int folder, const wxString& leaf,
            std::vector<char>& buffer, IZip& progress, uint64_t before, uint64_t total) {
  const wxCharBuffer name = leaf.fn_str();
  if (!name.data() || name.length() == 0) {
    return CArchive::kFailed;
  }
  CFileDescriptor fd(::openat(folder, name.data(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              0666));
  struct stat info;
  if (!fd.IsOk() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return CArchive::kFailed;
  }
  wxFileOutputStream out(fd.Release());
  const uint64_t size = static_cast<uint64_t>(entry.GetSize());
  uint64_t done = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  bool failed = false;
  bool cancelled = false;
  while (done < size && !failed && !cancelled) {
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(kUnZipBlock, size - done));
    zip.Read(buffer.data(), ask);
    const size_t got = zip.LastRead();
    if (got == 0) {
      failed = true;
      break;
    }
    out.Write(buffer.data(), got);
    if (out.LastWrite() != got) {
      failed = true;
      break;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
    done += got;
    cancelled = progress.OnProgress(
        Percent(static_cast<double>(before + done), static_cast<double>(total)));
  }
  if (!failed && !cancelled) {
    char beyond;
    zip.Read(&beyond, 1);
    failed = zip.LastRead() != 0 || zip.GetLastError() != wxSTREAM_EOF || crc != entry.GetCrc();
  }
  failed = !out.Close() || failed;
  return failed ? CArchive::kFailed : cancelled ? CArchive::kCancelled : CArchive::kDone;
}

}  // namespace

CArchive::CArchive(const wxString& archive, IZip& progress)
    : m_archive(archive), m_progress(progress) {}

int CArchive::Zip(const wxArrayString& files, const wxString& folder) {
  wxLogNull quiet;
  double total = 0;
  for (const wxString& file : files) {
    const wxULongLong size = wxFileName::GetSize(file);
    if (size != wxInvalidSize) {
      total += size.ToDouble();
    }
  }
  CFileDescriptor fd;
  wxString temporary;
  if (!CreateBeside(m_archive, fd, temporary)) {
    return kFailed;
  }
  const int raw = fd.Get();
  bool failed = false;
  bool cancelled = false;
  {
    wxFileOutputStream out(fd.Release());
    {
      wxZipOutputStream zip(out, 0);
      std::vector<char> buffer(kBufferSize);
      double before = 0;
      for (size_t i = 0; i < files.size() && !failed && !cancelled; ++i) {
        failed = !AddEntry(zip, files[i], folder, buffer, m_progress, before, total, cancelled);
      }
      failed = !zip.Close() || failed;
    }
    // On the disk before it takes the bank file's place.
    failed = failed || !out.IsOk() || ::fsync(raw) != 0;
    failed = !out.Close() || failed;
  }
  if (failed || cancelled) {
    ::unlink(temporary.fn_str());
    return failed ? kFailed : kCancelled;
  }
  if (::rename(temporary.fn_str(), m_archive.fn_str()) != 0) {
    ::unlink(temporary.fn_str());
    return kFailed;
  }
  SyncFolderOf(m_archive);
  return kDone;
}

int CArchive::UnZip(const wxString& folder) {
  wxLogNull quiet;
  CFileDescriptor fd = OpenArchive(m_archive);
  if (!fd.IsOk()) {
    return kFailed;
  }
  const int archive = fd.Get();
  wxFileInputStream in(fd.Release());
  CEntryCheck survey(archive);
  if (!in.IsOk() || !Survey(in, survey) || survey.Count() == 0) {
    return kFailed;
  }
  const uint64_t total = survey.Total();
  if (in.SeekI(0) != 0 || !FileSystem::Fix_CreateDir(folder)) {
    return kFailed;
  }
  const CFileDescriptor root(::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.IsOk()) {
    return kFailed;
  }
  wxZipInputStream zip(in);
  CEntryCheck check(archive);
  std::vector<char> buffer(kBufferSize);
  uint64_t before = 0;
  for (;;) {
    const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry) {
      return zip.GetLastError() == wxSTREAM_EOF ? kDone : kFailed;
    }
    // Checked again: the file is read a second time.
    if (!check.Accept(*entry)) {
      return kFailed;
    }
    const wxArrayString parts = wxSplit(entry->GetInternalName(), '/', '\0');
    const bool isFolder = entry->IsDir();
    const CFileDescriptor parent =
        OpenFolders(root.Get(), parts, isFolder ? parts.size() : parts.size() - 1);
    if (!parent.IsOk()) {
      return kFailed;
    }
    if (isFolder) {
      continue;
    }
    wxDateTime t;
    GetZipEntryModDate(entry.get(), t);
    const int copied =
        Extract(zip, *entry, parent.Get(), parts.Last(), buffer, m_progress, before, total);
    if (copied != kDone) {
      return copied;
    }
    const wxString path = folder + wxFileName::GetPathSeparator() + entry->GetName();
    if (!FileSystem::Fix_SetFileTimes(path, &t, &t, &t)) {
      return kFailed;
    }
    before += static_cast<uint64_t>(entry->GetSize());
  }
}

}  // namespace Zip
}  // namespace Ivra
