#include "ui/MessageLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include <wx/filename.h>

#include "ivra/filesystem/AtomicWrite.h"
#include "ivra/filesystem/FileDescriptor.h"
#include "ivra/filesystem/UserFolders.h"
#include "ivra/filesystem/WriteAll.h"

namespace {

std::string Bytes(const wxString& text) {
  return std::string(text.utf8_str());
}

// The log as a plain file of its own or nothing: a FIFO or a device in its
// place would block the open (or the write) of a window that must not wait,
// so the open does not wait and anything but a regular file is refused.
Ivra::FileSystem::CFileDescriptor OpenRegular(const wxString& file, int flags) {
  Ivra::FileSystem::CFileDescriptor fd(
      ::open(file.fn_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat info;
  if (fd.IsOk() && (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    fd.Reset();
    errno = EINVAL;
  }
  return fd;
}

bool AppendLine(const wxString& file, const std::string& line) {
  const Ivra::FileSystem::CFileDescriptor fd =
      OpenRegular(file, O_WRONLY | O_APPEND | O_CREAT);
  return fd.IsOk() && Ivra::FileSystem::WriteAll(fd.Get(), line + "\n");
}

// The file's whole text; false when something is there that is no regular
// file or cannot be read. A missing file is an empty one.
bool ReadAll(const wxString& file, std::string* text) {
  text->clear();
  const Ivra::FileSystem::CFileDescriptor fd = OpenRegular(file, O_RDONLY);
  if (!fd.IsOk()) {
    return errno == ENOENT;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      return true;
    }
    text->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

CMessageLog::CMessageLog(const wxString& file) : m_file(file) {}

wxString CMessageLog::GetDefaultFile(const wxString& appName) {
  return Ivra::FileSystem::GetUserStateDir() + "/" + appName + "/messages.log";
}

void CMessageLog::Add(const wxString& text) {
  Add(text, wxDateTime::Now());
}

void CMessageLog::Add(const wxString& text, const wxDateTime& time) {
  wxString line(text);
  line.Replace("\r\n", " ");
  line.Replace("\n", " ");
  line.Replace("\r", " ");
  const SEntry entry{time, line};
  m_entries.push_back(entry);
  Keep(entry);
  if (m_listener) {
    m_listener(entry);
  }
}

wxString CMessageLog::FormatForWindow(const SEntry& entry) {
  return entry.time.Format("%H:%M:%S") + "  " + entry.text;
}

wxString CMessageLog::FormatForFile(const SEntry& entry) {
  return entry.time.Format("%Y-%m-%d %H:%M:%S") + "  " + entry.text;
}

// A log that cannot be written is no reason to bother the user: the session's
// lines are still in the window, and the file is left alone from then on.
void CMessageLog::Keep(const SEntry& entry) {
  if (m_file.empty() || m_fileBroken) {
    return;
  }
  if (!m_fileRead) {
    m_fileRead = true;
    if (!Ivra::FileSystem::MakePrivateFolder(wxFileName(m_file).GetPath())) {
      m_fileBroken = true;
      return;
    }
    std::string text;
    if (!ReadAll(m_file, &text)) {
      m_fileBroken = true;
      return;
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      m_fileLines.push_back(line);
      if (m_fileLines.size() > kFileLines) {
        m_fileLines.pop_front();
      }
    }
  }
  const bool full = m_fileLines.size() >= kFileLines;
  m_fileLines.push_back(Bytes(FormatForFile(entry)));
  if (!full) {
    m_fileBroken = !AppendLine(m_file, m_fileLines.back());
    return;
  }
  // The file holds its last lines and no more: the oldest one goes, and the
  // rest is written anew in one step, so that a crash meanwhile leaves the
  // old file or the new one.
  while (m_fileLines.size() > kFileLines) {
    m_fileLines.pop_front();
  }
  std::string content;
  for (const std::string& line : m_fileLines) {
    content += line;
    content += '\n';
  }
  m_fileBroken = !Ivra::FileSystem::WriteFileAtomically(m_file, content, 0600);
}
