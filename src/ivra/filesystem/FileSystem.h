#pragma once

#include <string>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/string.h>

// File and folder operations of the bank transfers, as thin layers over the
// toolkit's calls. Every helper reports failure only through its result.
//
// Paths are Unicode strings here; the toolkit encodes them in the file-name
// character set at the system call, so a second attempt under the converted
// path would repeat the first one and is not made.
namespace Ivra {
namespace FileSystem {

// Collects the full path of every folder and every file of a walk.
class wxDirTraverserDetailed : public wxDirTraverser {
public:
  wxDirTraverserDetailed(wxArrayString& dirs, wxArrayString& files);

  wxDirTraverseResult OnFile(const wxString& name) override;
  wxDirTraverseResult OnDir(const wxString& name) override;

private:
  wxArrayString& m_dirs;
  wxArrayString& m_files;
};

[[nodiscard]] bool Fix_RemoveFile(const wxString& path);
[[nodiscard]] bool Fix_RemoveDir(const wxString& path);
// Replaces an existing `to`.
[[nodiscard]] bool Fix_RenameFile(const wxString& from, const wxString& to);
[[nodiscard]] bool Fix_DoesFileExist(const wxString& path);
// An empty path is no folder; "/tmp" and "/tmp/" give the same answer.
[[nodiscard]] bool Fix_DoesDirExist(const wxString& path);
// Creates the folder and its missing parents, except a missing folder directly
// below the root: creating /a/b when /a is missing fails.
bool Fix_CreateDir(const wxString& path);
// Null pointers are skipped.
[[nodiscard]] bool Fix_GetFileTimes(const wxString& path, wxDateTime* access,
                                    wxDateTime* modification, wxDateTime* creation);
[[nodiscard]] bool Fix_SetFileTimes(const wxString& path, const wxDateTime* access,
                                    const wxDateTime* modification, const wxDateTime* creation);
// Invalid when the file cannot be examined.
[[nodiscard]] wxDateTime Fix_GetModificationTime(const wxString& path);
// Appends every folder and file below root (hidden ones included) in the order
// of the walk. Symbolic links are listed as files and never entered, so that
// whatever walks the result stays inside root.
void Fix_GetAllDirsAndFiles(const wxString& root, wxArrayString& dirs, wxArrayString& files);
// Makes the folder and every missing folder above it, each new one with mode
// 0700 (kept from others, as XDG wants of the folders it names). A folder
// that is there already, also through a link, is left as it is. True when
// path is a folder afterwards; false with the reason (an errno value) in
// *error when error is not null.
[[nodiscard]] bool CreatePrivateDir(const wxString& path, int* error = nullptr);
// Removes a folder with everything in it. Refuses paths shorter than 4
// characters and a path that is itself a symbolic link; a link inside the
// folder is removed as a link and what it points to is left alone. Works
// relative to folder descriptors below the path, so a tree of any depth goes.
// A failure leaves what was already removed removed.
[[nodiscard]] bool Fix_RemoveDirRecursive(const wxString& path);
// Removes everything inside the open folder (not the folder itself). Every
// step is relative to a folder descriptor, never a path longer than one name,
// and never through a link, whatever the depth; at most three descriptors are
// open at a time. False at the first failure, with its reason in *error (an
// errno value or kErrorChanged of FileError.h) when error is not null.
[[nodiscard]] bool RemoveContentsAt(int folder, int* error = nullptr);
// Removes the folder `name` of the open folder `parent` with everything in
// it; a link of that name is refused, nothing else is touched.
[[nodiscard]] bool RemoveTreeAt(int parent, const char* name, int* error = nullptr);
// The path as the system calls take it: in the file-name character set, empty
// when it cannot be converted.
[[nodiscard]] std::string NativePath(const wxString& path);
// The path without the separators it ends in; "/" stays "/".
[[nodiscard]] std::string WithoutTrailingSlashes(std::string path);
// Length of b minus length of a: as a sort comparison, longer strings first.
int CompareStringLength(const wxString& a, const wxString& b);

}  // namespace FileSystem
}  // namespace Ivra
