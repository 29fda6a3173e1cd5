/*
 * Hands out client names and recognises them again: the suffix that FreeAlsaClientName appends is
 * the pattern IsOwnAlsaClientName accepts after each base name, so the two must change together.
 */
#include "ivra/midi/AlsaClientName.h"

#include <algorithm>
#include <cctype>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

constexpr char kWindowName[] = "Tamvex Manager";
constexpr char kCliName[] = "tamvex-cli";

}  // namespace

std::vector<std::string> GetOwnAlsaClientNames(const std::string& ours) {
  std::vector<std::string> names{kWindowName, kCliName};
  if (!ours.empty() && std::find(names.begin(), names.end(), ours) == names.end()) {
    names.push_back(ours);
  }
  return names;
}

// The size test keeps both index reads in range and demands a character after the dash, since
// all_of is true for an empty range. "tamvex-cli-12" matches; "tamvex-cli-", "tamvex-cli-02" and
// "tamvex-cli-x" do not.
bool IsOwnAlsaClientName(const std::string& name, const std::vector<std::string>& own) {
  for (const std::string& base : own) {
    if (name == base) {
      return true;
    }
    // "<base>-<n>", n from 2 on, as FreeAlsaClientName makes them.
    if (name.size() > base.size() + 1 && name.compare(0, base.size(), base) == 0 &&
        name[base.size()] == '-' && name[base.size() + 1] != '0' &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
      return true;
    }
  }
  return false;
}

std::string FreeAlsaClientName(const std::string& name, const std::vector<std::string>& taken) {
  const auto free = [&](const std::string& candidate) {
    return std::find(taken.begin(), taken.end(), candidate) == taken.end();
  };
  if (free(name)) {
    return name;
  }
  // The loop ends because taken is finite. Gaps are filled: with "A" and "A-3" taken, "A" becomes
  // "A-2".
  for (size_t n = 2;; ++n) {
    const std::string candidate = name + "-" + std::to_string(n);
    if (free(candidate)) {
      return candidate;
    }
  }
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
