#pragma once

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ivra/zip/IZip.h"

namespace Ivra {
namespace Zip {

// A bank file: a ZIP archive of stored entries named by their paths relative
// to a folder, with forward slashes, each with its one-byte time marker.
// Short-lived: nothing stays open between calls. Both operations block the
// calling thread and call the progress sink on it.
class CArchive {
public:
  enum EResult { kDone = 0, kFailed = 1, kCancelled = 2 };

  // Where a failed operation failed; the reason is in SFailure::error.
  enum EFailure {
    kNoFailure = 0,
    // The archive file itself: it cannot be opened, read, made or put in
    // place (Zip: also an existing file that was not to be replaced).
    kArchiveFile,
    // The folder the archive goes into: no file can be made there.
    kArchiveFolder,
    // What the archive holds is refused or broken: it seems corrupt.
    kArchiveContent,
    // An entry that cannot be unpacked below the folder, or a file that
    // cannot be read for packing; SFailure::entry names it.
    kFolderEntry,
  };

  struct SFailure {
    EFailure where = kNoFailure;
    // An errno value or a code of FileError.h; 0 for kArchiveContent.
    int error = 0;
    // The entry's name inside the archive (kFolderEntry).
    wxString entry;
  };

  // What an archive may unpack to: room for every bank (program files are a
  // few hundred bytes) and for other tools' archives, not for a disk filler.
  static constexpr uint64_t kMaxUnpackedSize = 16u * 1024u * 1024u;
  static constexpr unsigned kMaxEntries = 4096;
  // Room made in the archive's folder by CheckWritable: more than a bank of
  // 50 programs of the largest size takes.
  static constexpr unsigned kWritableProbeSize = 64u * 1024u;

  CArchive(const wxString& archive, IZip& progress);

  // Whether Zip may put the archive in place of a file (or anything else)
  // that is at its path when it ends. Without it the last step never
  // replaces anything, also not what appeared there while packing. A
  // replaced regular file keeps its permission bits (and, where the system
  // lets us, its owner and group); a symbolic link there is replaced itself,
  // not the file it points to. On by default.
  void SetReplace(bool replace) { m_replace = replace; }

  // What Zip would run into before any data is at stake: the archive's path
  // unusable (name too long, a folder, something there that is not to be
  // replaced) or no file of kWritableProbeSize bytes makeable beside it
  // (missing, read-only or full folder, no permission). Leaves nothing behind.
  [[nodiscard]] bool CheckWritable();

  // Whether UnZip can open the archive: it exists, may be read and is a
  // regular file. Reads nothing of it.
  [[nodiscard]] bool CheckReadable();

  // Packs the files, named relative to folder. The archive is written beside
  // its place and put there only when complete: after a failure or a cancel an
  // earlier file of that name is unchanged and no partial file remains.
  [[nodiscard]] int Zip(const wxArrayString& files, const wxString& folder);

  // Unpacks every entry below folder. An archive is refused before anything is
  // written if it has no entries or too many, too much data, an entry that is
  // encrypted, compressed in an unknown way, of unknown size, named twice, or
  // named so that it would land outside folder or make a path the system
  // cannot open. An entry whose data runs past its declared size or fails its
  // CRC-32 is a failure. Everything below folder is made relative to folder
  // descriptors: nothing is written outside folder and no link is made or
  // followed below it. What was unpacked before a failure or a cancel stays.
  [[nodiscard]] int UnZip(const wxString& folder);

  // Why the last operation failed.
  [[nodiscard]] const SFailure& GetFailure() const { return m_failure; }

private:
  int Fail(EFailure where, int error, const wxString& entry = wxString());

  wxString m_archive;
  IZip& m_progress;
  bool m_replace = true;
  SFailure m_failure;
};

}  // namespace Zip
}  // namespace Ivra
