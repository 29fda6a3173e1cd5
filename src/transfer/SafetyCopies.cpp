#include "transfer/SafetyCopies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <wx/filename.h>

#include "transfer/DrumFolder.h"

namespace {

// "2024-05-01 10-11-12": no colons, which some file systems and file
// managers do not take in names.
constexpr const char* kTimeFormat = "%Y-%m-%d %H-%M-%S";
// Ten characters of date, a space and eight of time; it must match what kTimeFormat writes, as
// Parse cuts names by it.
constexpr size_t kTimeLength = 19;
// Enough for any burst of sends within one second.
constexpr unsigned kMaxNumber = 1000;

wxString Prefix(const CSafetyCopies::SCopyOf& of) {
  if (of.location < 0) {
    return wxString::Format("Bank %u before send ", of.bank + 1);
  }
  return wxString::Format("Bank %u location %d before send ", of.bank + 1, of.location + 1);
}

bool IsDigits(const wxString& text) {
  if (text.empty()) {
    return false;
  }
  for (const wxUniChar c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

wxString CSafetyCopies::FileName(const SCopyOf& of, const wxDateTime& when, unsigned number) {
  wxString name = Prefix(of) + when.Format(kTimeFormat);
  if (number > 1) {
    name += wxString::Format(" (%u)", number);
  }
  return name + "." + CDrumFolder::kExtension;
}

wxString CSafetyCopies::FreePath(const wxString& folder, const SCopyOf& of,
                                 const wxDateTime& when) {
  wxString path;
  for (unsigned number = 1; number <= kMaxNumber; ++number) {
    path = wxFileName(folder, FileName(of, when, number)).GetFullPath();
    if (!CDrumFolder::IsThere(path)) {
      break;
    }
  }
  return path;
}

bool CSafetyCopies::Parse(const wxString& name, const SCopyOf& of, wxString* time,
                          unsigned* number) {
  const wxString prefix = Prefix(of);
  const wxString suffix = wxString(".") + CDrumFolder::kExtension;
  if (!name.StartsWith(prefix) || !name.EndsWith(suffix) ||
      name.length() < prefix.length() + kTimeLength + suffix.length()) {
    return false;
  }
  *time = name.Mid(prefix.length(), kTimeLength);
  wxDateTime parsed;
  wxString::const_iterator end;
  if (!parsed.ParseFormat(*time, kTimeFormat, &end) || end != time->end()) {
    return false;
  }
  const wxString rest = name.Mid(prefix.length() + kTimeLength,
                                 name.length() - prefix.length() - kTimeLength - suffix.length());
  *number = 1;
  if (rest.empty()) {
    return true;
  }
  if (!rest.StartsWith(" (") || !rest.EndsWith(")")) {
    return false;
  }
  const wxString digits = rest.Mid(2, rest.length() - 3);
  unsigned long value = 0;
  if (!IsDigits(digits) || digits.length() > 6 || !digits.ToULong(&value) || value < 2) {
    return false;
  }
  *number = static_cast<unsigned>(value);
  return true;
}

std::vector<wxString> CSafetyCopies::List(const wxString& folder, const SCopyOf& of) {
  struct SCopy {
    struct timespec written;
    wxString time;
    unsigned number;
    wxString name;
  };
  std::vector<SCopy> copies;
  DIR* listing = ::opendir(folder.fn_str());
  if (listing != nullptr) {
    while (const dirent* entry = ::readdir(listing)) {
      SCopy copy;
      copy.name = wxString(entry->d_name, *wxConvFileName);
      // A folder of such a name is none of ours.
      struct stat info;
      if (Parse(copy.name, of, &copy.time, &copy.number) &&
          ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
        copy.written = info.st_mtim;
        copies.push_back(copy);
      }
    }
    ::closedir(listing);
  }
  // The time in a name is written most significant field first, so its text
  // sorts as that time does.
  std::sort(copies.begin(), copies.end(), [](const SCopy& a, const SCopy& b) {
    if (a.written.tv_sec != b.written.tv_sec) {
      return a.written.tv_sec < b.written.tv_sec;
    }
    if (a.written.tv_nsec != b.written.tv_nsec) {
      return a.written.tv_nsec < b.written.tv_nsec;
    }
    return a.time != b.time ? a.time < b.time : a.number < b.number;
  });
  std::vector<wxString> paths;
  for (const SCopy& copy : copies) {
    paths.push_back(wxFileName(folder, copy.name).GetFullPath());
  }
  return paths;
}

void CSafetyCopies::Prune(const wxString& folder, const SCopyOf& of, unsigned keep,
                          const wxString& mine) {
  std::vector<wxString> copies = List(folder, of);
  // A clock set back makes the copy just made look older than the others:
  // it stays all the same, and counts among those kept.
  const auto own = std::find(copies.begin(), copies.end(), mine);
  if (!mine.empty() && own != copies.end()) {
    copies.erase(own);
    keep = keep > 0 ? keep - 1 : 0;
  }
  // A link goes itself, never what it points to.
  for (size_t i = 0; i + keep < copies.size(); ++i) {
    (void)::unlink(copies[i].fn_str());
  }
}
