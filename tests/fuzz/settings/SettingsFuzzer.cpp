// Any bytes as the user's settings file, opened as the window and tamvex-cli
// open it: the toolkit may never assert while it is read, and every value of
// the store that comes of it reads back. A file that the check refuses gives
// an empty store and a sentence for the user.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>

#include "connection/ConfigStore.h"
#include "support/ScratchDir.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void AbortOnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) {
  std::abort();
}

// Every entry of every group, read as text and as a number; how many there
// are.
size_t ReadAll(wxFileConfig& store, const wxString& path) {
  store.SetPath(path);
  size_t entries = 0;
  wxString name;
  long index = 0;
  for (bool more = store.GetFirstEntry(name, index); more; more = store.GetNextEntry(name, index)) {
    wxString value;
    // A name with a slash in it reads as a path into groups: only the
    // others are sure to be found by their names.
    Check(store.Read(name, &value) || name.Contains("/"));
    long number = 0;
    (void)store.Read(name, &number);
    ++entries;
  }
  std::vector<wxString> groups;
  for (bool more = store.GetFirstGroup(name, index); more; more = store.GetNextGroup(name, index)) {
    groups.push_back(name);
  }
  for (const wxString& group : groups) {
    entries += ReadAll(store, (path == "/" ? path : path + "/") + group);
  }
  store.SetPath(path);
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static wxInitializer toolkit;
  static const TamvexTest::CScratchDir scratch;
  static const bool ready = [] {
    wxSetAssertHandler(AbortOnAssert);
    ::setenv("XDG_CONFIG_HOME", scratch.Path().c_str(), 1);
    return true;
  }();
  Check(ready && toolkit.IsOk());
  const std::string text(reinterpret_cast<const char*>(data), size);
  TamvexTest::WriteBytes(scratch.Path() / "Tamvex Manager.conf", text);

  wxString problem;
  {
    const auto store =
        Connection::OpenConfigStore(Ivra::FileSystem::EConfigAccess::kReadOnly, &problem);
    Check(store != nullptr);
    const size_t entries = ReadAll(*store, "/");
    Check(problem.empty() || entries == 0);
  }
  return 0;
}
