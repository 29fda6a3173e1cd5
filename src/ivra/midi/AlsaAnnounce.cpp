/*
 * Keeps a cached set of ports and the listing made from it in step with the sequencer. Decode
 * first edits m_ports for the client or port that an event is about, then builds a new listing,
 * has Compare set it against m_listing and stores it as the base for the next event. Compare runs
 * CompareDirection for sources and then destinations, gathering into three vectors it joins at the
 * end. Events of other types return early and leave both the ports and the listing as they were.
 */
#include "ivra/midi/AlsaAnnounce.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <utility>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// Entries are matched by address, so a port that keeps its address under a new name is one rename,
// not a removal and an addition. Before {128:0 "A"} and after {128:0 "B", 129:0 "A"} give a rename
// from A to B and an added A.
void CompareDirection(const std::vector<CAlsaListing::SEntry>& before,
                      const std::vector<CAlsaListing::SEntry>& after, bool source,
                      std::vector<SAlsaPortChange>* removed, std::vector<SAlsaPortChange>* renamed,
                      std::vector<SAlsaPortChange>* added) {
  const auto at = [](const std::vector<CAlsaListing::SEntry>& entries,
                     const SAlsaAddress& address) {
    return std::find_if(entries.begin(), entries.end(), [&](const CAlsaListing::SEntry& entry) {
      return entry.port.address == address;
    });
  };
  for (const CAlsaListing::SEntry& old : before) {
    const auto now = at(after, old.port.address);
    if (now == after.end()) {
      removed->push_back({EPortChange::kRemoved, source, old.name, {}});
    } else if (now->name != old.name) {
      renamed->push_back({EPortChange::kRenamed, source, now->name, old.name});
    }
  }
  for (const CAlsaListing::SEntry& now : after) {
    if (at(before, now.port.address) == before.end()) {
      added->push_back({EPortChange::kAdded, source, now.name, {}});
    }
  }
}

}  // namespace

// m_listing is built from the members because the parameters have been moved from by then; this
// needs m_ports, m_ownClient and m_ownNames declared ahead of m_listing.
CAlsaAnnounce::CAlsaAnnounce(std::vector<SAlsaPort> ports, int ownClient,
                             std::vector<std::string> ownNames)
    : m_ports(std::move(ports)),
      m_ownClient(ownClient),
      m_ownNames(std::move(ownNames)),
      m_listing(m_ports, m_ownClient, m_ownNames) {}

std::vector<SAlsaPortChange> CAlsaAnnounce::Compare(const CAlsaListing& before,
                                                    const CAlsaListing& after) {
  std::vector<SAlsaPortChange> removed, renamed, added;
  for (const bool source : {true, false}) {
    CompareDirection(source ? before.GetSources() : before.GetDestinations(),
                     source ? after.GetSources() : after.GetDestinations(), source, &removed,
                     &renamed, &added);
  }
  // The kind of change outranks the direction: a removed destination comes before a renamed
  // source.
  std::vector<SAlsaPortChange> changes = std::move(removed);
  changes.insert(changes.end(), renamed.begin(), renamed.end());
  changes.insert(changes.end(), added.begin(), added.end());
  return changes;
}

std::vector<SAlsaPortChange> CAlsaAnnounce::Decode(const SAlsaAnnounceEvent& event,
                                                   const FReadClient& read) {
  const int client = event.address.client;
  const auto ofClient = [&](const SAlsaPort& port) { return port.address.client == client; };
  switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_CHANGE:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_CHANGE: {
      // The client as it is now: a port event may be the first news of a
      // client, and a client's new name is every one of its ports' news.
      std::vector<SAlsaPort> now = read(client);
      // Dropping all the client's old ports first lets one that is absent from the new reading
      // disappear; an empty reading thus acts like a client exit. The new ports land at the end of
      // m_ports, which is harmless as the listing sorts them.
      m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(), ofClient), m_ports.end());
      for (SAlsaPort& port : now) {
        if (port.address.client == client) {
          m_ports.push_back(std::move(port));
        }
      }
      break;
    }
    case SND_SEQ_EVENT_CLIENT_EXIT:
      m_ports.erase(std::remove_if(m_ports.begin(), m_ports.end(), ofClient), m_ports.end());
      break;
    case SND_SEQ_EVENT_PORT_EXIT:
      m_ports.erase(
          std::remove_if(m_ports.begin(), m_ports.end(),
                         [&](const SAlsaPort& port) { return port.address == event.address; }),
          m_ports.end());
      break;
    default:
      return {};  // subscriptions and the like change no name
  }
  // All ports are listed again, as one port's exit can rename another: when "Synth:Out" goes,
  // "Synth:Out (2)" takes the plain name, reported as a removal of "Synth:Out" and then a rename
  // to it.
  CAlsaListing listing(m_ports, m_ownClient, m_ownNames);
  std::vector<SAlsaPortChange> changes = Compare(m_listing, listing);
  m_listing = std::move(listing);
  return changes;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
