#include "ivra/filesystem/FileSystem.h"

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace Ivra {
namespace FileSystem {

// The toolkit logs most failures of these calls; in the GUI that would be a
// message box of its own, so every helper keeps it quiet (wxLogNull) and
// reports through its result alone.

wxDirTraverserDetailed::wxDirTraverserDetailed(wxArrayString& dirs, wxArrayString& files)
    : m_dirs(dirs), m_files(files) {}

wxDirTraverseResult wxDirTraverserDetailed::OnFile(const wxString& name) {
  m_files.Add(name);
  return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserDetailed::OnDir(const wxString& name) {
  m_dirs.Add(name);
  return wxDIR_CONTINUE;
}

bool Fix_RemoveFile(const wxString& path) {
  wxLogNull quiet;
  return wxRemoveFile(path);
}

bool Fix_RemoveDir(const wxString& path) {
  wxLogNull quiet;
  return wxFileName::Rmdir(path);
}

bool Fix_RenameFile(const wxString& from, const wxString& to) {
  wxLogNull quiet;
  return wxRenameFile(from, to, true);
}

bool Fix_DoesFileExist(const wxString& path) {
  return wxFileName::FileExists(path);
}

bool Fix_DoesDirExist(const wxString& path) {
  if (path.empty()) {
    return false;
  }
  wxString dir = path;
  if (!wxFileName::IsPathSeparator(dir.Last())) {
    dir += wxFileName::GetPathSeparator();
  }
  return wxFileName::DirExists(dir);
}

bool Fix_CreateDir(const wxString& path) {
  if (Fix_DoesDirExist(path)) {
    return true;
  }
  wxString q = path;
  if (!q.empty() && !wxFileName::IsPathSeparator(q.Last())) {
    q += wxFileName::GetPathSeparator();
  }
  wxFileName parent = wxFileName::DirName(q);
  parent.RemoveLastDir();
  if (parent.GetDirCount() > 1 && !Fix_DoesDirExist(parent.GetPath())) {
    Fix_CreateDir(parent.GetPath());
  }
  wxLogNull quiet;
  return wxMkdir(path, 0777);
}

bool Fix_GetFileTimes(const wxString& path, wxDateTime* access, wxDateTime* modification,
                      wxDateTime* creation) {
  wxLogNull quiet;
  return wxFileName(path).GetTimes(access, modification, creation);
}

bool Fix_SetFileTimes(const wxString& path, const wxDateTime* access,
                      const wxDateTime* modification, const wxDateTime* creation) {
  wxLogNull quiet;
  return wxFileName(path).SetTimes(access, modification, creation);
}

wxDateTime Fix_GetModificationTime(const wxString& path) {
  wxLogNull quiet;
  return wxFileName(path).GetModificationTime();
}

void Fix_GetAllDirsAndFiles(const wxString& root, wxArrayString& dirs, wxArrayString& files) {
  wxLogNull quiet;
  wxDir dir;
  if (!Fix_DoesDirExist(root) || !dir.Open(root)) {
    return;
  }
  wxDirTraverserDetailed traverser(dirs, files);
  dir.Traverse(traverser, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
}

namespace {

// lstat, so that a link reads as a link; "link/" would be resolved by the
// system, hence the trailing separators go first.
bool IsSymbolicLink(const wxString& path) {
  wxString bare = path;
  while (bare.length() > 1 && wxFileName::IsPathSeparator(bare.Last())) {
    bare.RemoveLast();
  }
  struct stat info;
  return ::lstat(bare.fn_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

bool Fix_RemoveDirRecursive(const wxString& path) {
  if (path.length() < 4) {
    return false;
  }
  // Removing through a link would empty the folder it points to.
  if (IsSymbolicLink(path)) {
    return false;
  }
  if (!Fix_DoesDirExist(path)) {
    return true;
  }
  wxArrayString dirs;
  wxArrayString files;
  Fix_GetAllDirsAndFiles(path, dirs, files);
  for (const wxString& file : files) {
    if (!Fix_RemoveFile(file)) {
      return false;
    }
  }
  // Longest paths first: every folder goes before its parents.
  dirs.Sort(CompareStringLength);
  for (const wxString& dir : dirs) {
    if (!Fix_RemoveDir(dir)) {
      return false;
    }
  }
  return Fix_RemoveDir(path);
}

int CompareStringLength(const wxString& a, const wxString& b) {
  return static_cast<int>(b.length()) - static_cast<int>(a.length());
}

}  // namespace FileSystem
}  // namespace Ivra
