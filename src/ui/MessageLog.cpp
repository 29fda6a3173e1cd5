#include "ui/MessageLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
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

bool AppendLine(const wxString& file, const std::string& line) {
  const Ivra::FileSystem::CFileDescriptor fd(
      ::open(file.fn_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.IsOk()) {
    return false;
  }
  return Ivra::FileSystem::WriteAll(fd.Get(), line + "\n");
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
    std::ifstream in(static_cast<const char*>(m_file.fn_str()));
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
