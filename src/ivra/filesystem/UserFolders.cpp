/*
 * Finds per-user folders from the environment and makes private ones. Both lookups ignore a value
 * that does not begin with a slash, and neither creates anything. The state lookup then falls back
 * to a path under the home folder, the runtime lookup to an empty string that callers must test
 * for.
 */
#include "ivra/filesystem/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <wx/utils.h>

namespace Ivra {
namespace FileSystem {

namespace {

bool Fail(int* error, int value) {
  if (error) {
    *error = value;
  }
  return false;
}

// Unset and empty variables both come back empty, so the callers' slash test rejects either.
wxString FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? wxString(value, *wxConvFileName) : wxString();
}

}  // namespace

wxString GetUserStateDir() {
  const wxString state = FromEnvironment("XDG_STATE_HOME");
  if (state.StartsWith("/")) {
    return state;
  }
  return wxGetHomeDir() + "/.local/state";
}

wxString GetUserRuntimeDir() {
  const wxString runtime = FromEnvironment("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime.StartsWith("/") && ::stat(runtime.fn_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) {
    return runtime;
  }
  return wxString();
}

bool MakePrivateFolder(const wxString& path, int* error) {
  const std::string full(static_cast<const char*>(path.fn_str()));
  if (full.empty() || full[0] != '/') {
    return Fail(error, ENOENT);
  }
  // Each missing parent is made as private as the folder itself; the ones
  // that are there are left as they are.
  for (size_t slash = full.find('/', 1); slash != std::string::npos;
       slash = full.find('/', slash + 1)) {
    const std::string parent = full.substr(0, slash);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      return Fail(error, errno);
    }
  }
  // EEXIST says only that the name is taken, perhaps by a file, so type, owner and mode are
  // checked below.
  if (::mkdir(full.c_str(), 0700) != 0 && errno != EEXIST) {
    return Fail(error, errno);
  }
  struct stat info;
  if (::lstat(full.c_str(), &info) != 0) {
    return Fail(error, errno);
  }
  if (!S_ISDIR(info.st_mode)) {
    return Fail(error, ENOTDIR);
  }
  // Mode 0750 gives 0750 & 077 = 050, hence EPERM; 0700 gives 0.
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    return Fail(error, EPERM);
  }
  return true;
}

}  // namespace FileSystem
}  // namespace Ivra
