/*
 * Turns what ctest allotted to a test case into the environment variables that audio and X clients
 * read. One lookup serves both resource types: it takes an index from ctest's variable and picks
 * that word from a list in another. A type with no allocation leaves the environment alone; a
 * malformed one ends the process with status 1.
 */
#include "support/CaseServers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace TamvexTest {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  std::fprintf(stderr, "the servers of this case: %s\n", why.c_str());
  std::exit(1);
}

// The one server of that resource type ctest gave the case ("id:s3,slots:1"
// is the fourth of the list), or nothing when it gave none.
std::string Allocated(const char* type, const char* list) {
  const std::string variable = std::string("CTEST_RESOURCE_GROUP_0_") + type;
  const char* allocation = std::getenv(variable.c_str());
  if (!allocation) {
    return std::string();
  }
  const char* id = std::strstr(allocation, "id:");
  char* end = nullptr;
  const long index = id ? std::strtol(id + 4, &end, 10) : -1;
  // Without digits strtol returns 0, which would pass for the first server; end still at its
  // starting point tells the two apart.
  if (index < 0 || end == id + 4) {
    Refuse(variable + "=" + allocation + " has no id of the form id:sN");
  }
  const char* names = std::getenv(list);
  // An unset list reads as empty, so any index is then refused below.
  std::istringstream words(names ? names : "");
  std::vector<std::string> servers;
  for (std::string word; words >> word;) {
    servers.push_back(word);
  }
  // Indexes count from zero: with three names, 2 is the last one accepted.
  if (static_cast<size_t>(index) >= servers.size()) {
    Refuse(variable + "=" + allocation + ", but " + list + " names " +
           std::to_string(servers.size()));
  }
  return servers[static_cast<size_t>(index)];
}

}  // namespace

void UseTheServersOfThisCase() {
  if (!std::getenv("CTEST_RESOURCE_GROUP_COUNT")) {
    return;
  }
  const std::string jack = Allocated("JACK", "TAMVEX_TEST_JACK_SERVERS");
  if (!jack.empty()) {
    const char* pipewire = std::getenv("TAMVEX_TEST_PIPEWIRE");
    // Any value other than exactly "1" selects JACK.
    const bool onPipeWire = pipewire && std::strcmp(pipewire, "1") == 0;
    setenv(onPipeWire ? "PIPEWIRE_REMOTE" : "JACK_DEFAULT_SERVER", jack.c_str(), 1);
  }
  const std::string display = Allocated("DISPLAY", "TAMVEX_TEST_DISPLAYS");
  if (!display.empty()) {
    setenv("DISPLAY", display.c_str(), 1);
  }
}

}  // namespace TamvexTest
