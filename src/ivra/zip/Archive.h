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

  // What an archive may unpack to: room for every bank (program files are a
  // few hundred bytes) and for other tools' archives, not for a disk filler.
  static constexpr uint64_t kMaxUnpackedSize = 16u * 1024u * 1024u;
  static constexpr unsigned kMaxEntries = 4096;

  CArchive(const wxString& archive, IZip& progress);

  // Packs the files, named relative to folder. The archive is written beside
  // its place and put there only when complete: after a failure or a cancel an
  // earlier file of that name is unchanged and no partial file remains.
  [[nodiscard]] int Zip(const wxArrayString& files, const wxString& folder);

  // Unpacks every entry below folder. An archive is refused before anything is
  // written if it has no entries or too many, too much data, an entry that is
  // encrypted, compressed in an unknown way, of unknown size, named twice, or
  // named so that it would land outside folder. An entry whose data runs past
  // its declared size or fails its CRC-32 is a failure. Nothing is written
  // outside folder and no link is made or followed below it. What was unpacked
  // before a failure or a cancel stays.
  [[nodiscard]] int UnZip(const wxString& folder);

private:
  wxString m_archive;
  IZip& m_progress;
};

}  // namespace Zip
}  // namespace Ivra
