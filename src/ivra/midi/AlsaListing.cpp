/*
 * Builds both lists in the constructor: it filters the ports, sorts them, names them in groups
 * that share a plain name, and then splits them by direction. Pointers to the caller's ports
 * identify them during this work only, as each entry keeps its own copy. Naming comes before the
 * split, so a send-only and a receive-only port with one plain name still get different display
 * names.
 */
#include "ivra/midi/AlsaListing.h"

#include <algorithm>
#include <map>

#include "ivra/midi/AlsaClientName.h"
#include "ivra/midi/AlsaText.h"

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

constexpr int kSystemClient = 0;  // SND_SEQ_CLIENT_SYSTEM: the timer and announce ports
constexpr char kMidiThrough[] = "Midi Through";

bool IsThrough(const SAlsaPort& port) {
  return port.clientName == kMidiThrough;
}

// The order of the ports that share one display name: the first keeps it.
bool GoesFirst(const SAlsaPort* a, const SAlsaPort* b) {
  // Paths compare as text, so one ending in "-10" goes ahead of the same path ending in "-2".
  if (a->usbPath.empty() != b->usbPath.empty()) {
    return !a->usbPath.empty();
  }
  if (a->usbPath != b->usbPath) {
    return a->usbPath < b->usbPath;
  }
  return a->address < b->address;
}

}  // namespace

std::string CAlsaListing::PlainName(const SAlsaPort& port) {
  const std::string client =
      port.clientName.empty() ? "Unnamed client" : ToValidUtf8(port.clientName);
  const std::string name = port.portName.empty() ? "Port " + std::to_string(port.address.port)
                                                 : ToValidUtf8(port.portName);
  return client + ":" + name;
}

CAlsaListing::CAlsaListing(const std::vector<SAlsaPort>& ports, int ownClient,
                           const std::vector<std::string>& ownNames) {
  std::vector<const SAlsaPort*> listed;
  for (const SAlsaPort& port : ports) {
    // A port that can neither be read nor written would appear in no list, yet could take the
    // plain name from one that does, so it is dropped before naming.
    if (port.address.client == kSystemClient || port.address.client == ownClient || !port.midi ||
        (!port.readable && !port.writable) || IsOwnAlsaClientName(port.clientName, ownNames)) {
      continue;
    }
    listed.push_back(&port);
  }
  std::stable_sort(listed.begin(), listed.end(), [](const SAlsaPort* a, const SAlsaPort* b) {
    // When just one of the two is "Midi Through", a goes first exactly if b is that one.
    if (IsThrough(*a) != IsThrough(*b)) {
      return IsThrough(*b);
    }
    return a->address < b->address;
  });

  // The ports of each display name, in the order that decides who keeps it.
  std::map<std::string, std::vector<const SAlsaPort*>> groups;
  // Grouping uses the cleaned name, so raw names that differ but read the same after ToValidUtf8
  // still get suffixes.
  for (const SAlsaPort* port : listed) {
    groups[PlainName(*port)].push_back(port);
  }
  std::map<const SAlsaPort*, std::string> names;
  for (auto& [plain, group] : groups) {
    std::sort(group.begin(), group.end(), GoesFirst);
    for (size_t i = 0; i < group.size(); ++i) {
      const SAlsaPort* port = group[i];
      if (i == 0) {
        names[port] = plain;
        continue;
      }
      // The USB path tells them apart unless two ports of one card share
      // the name; then their place does.
      const auto samePath = [&](const SAlsaPort* other) {
        return other != port && other->usbPath == port->usbPath;
      };
      // The whole group is searched, including the port that kept the plain name. For paths P, P
      // and Q the names are plain, "(2)" and "(Q)": the second shares P with the first, while Q is
      // unique.
      const bool pathAlone =
          !port->usbPath.empty() && std::none_of(group.begin(), group.end(), samePath);
      names[port] =
          plain + " (" + (pathAlone ? ToValidUtf8(port->usbPath) : std::to_string(i + 1)) + ")";
    }
  }

  for (const SAlsaPort* port : listed) {
    const SEntry entry{names[port], *port};
    if (port->readable) {
      m_sources.push_back(entry);
    }
    if (port->writable) {
      m_destinations.push_back(entry);
    }
  }
}

// The pointer leads into this listing's own vector, so it must not be used after the listing is
// assigned to or destroyed.
const CAlsaListing::SEntry* CAlsaListing::Find(bool source, const std::string& name) const {
  const std::vector<SEntry>& entries = source ? m_sources : m_destinations;
  for (const SEntry& entry : entries) {
    if (entry.name == name) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
