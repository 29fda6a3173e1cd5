#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ivra/midi/AlsaListing.h"
#include "ivra/midi/AlsaPort.h"
#include "ivra/midi/EventPorts.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// One event from the sequencer's announce port (System:Announce): its type
// (SND_SEQ_EVENT_CLIENT_START ... SND_SEQ_EVENT_PORT_CHANGE) and the address
// it is about (for a client event, only the client is meaningful).
struct SAlsaAnnounceEvent {
  int type = 0;
  SAlsaAddress address;
};

// A display name that came, went or changed, as the service reports it.
struct SAlsaPortChange {
  EPortChange change = EPortChange::kAdded;
  bool source = true;
  std::string name;
  std::string oldName;  // for kRenamed

  bool operator==(const SAlsaPortChange& other) const {
    return change == other.change && source == other.source && name == other.name &&
           oldName == other.oldName;
  }
};

// Turns the announce port's events into changes of the listing's display
// names. It keeps the ports as last read; an event about a client reads that
// client's ports again (through the reader given, the sequencer itself or a
// recording), the listing is made anew by its rules, and the two listings
// are compared port by port: a port's name may change because another came
// or went (an identical device's suffix), and a port that starts or stops
// sending or receiving comes or goes in that direction. Events about
// addresses that do not change a listed name change nothing.
class CAlsaAnnounce {
public:
  // The ports of one client as the sequencer has them now (empty when it is
  // gone).
  using FReadClient = std::function<std::vector<SAlsaPort>(int client)>;

  CAlsaAnnounce(std::vector<SAlsaPort> ports, int ownClient, std::vector<std::string> ownNames);

  // The changes one event makes, removals first, then renames, then
  // additions, each in listing order; sources before destinations.
  std::vector<SAlsaPortChange> Decode(const SAlsaAnnounceEvent& event, const FReadClient& read);

  const CAlsaListing& GetListing() const { return m_listing; }

  // What turns one listing into the other.
  static std::vector<SAlsaPortChange> Compare(const CAlsaListing& before,
                                              const CAlsaListing& after);

private:
  std::vector<SAlsaPort> m_ports;
  int m_ownClient;
  std::vector<std::string> m_ownNames;
  CAlsaListing m_listing;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
