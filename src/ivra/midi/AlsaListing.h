#pragma once

#include <string>
#include <vector>

#include "ivra/midi/AlsaPort.h"

namespace Ivra {
namespace MIDI {
namespace Service {

// The sequencer's ports as the service lists them, made from one reading of
// the sequencer by these rules:
// - A port's display name is "<client>:<port>" without the client:port
//   numbers, which change with every replug, so that a stored choice
//   survives one. Names that are not UTF-8 are shown lossily (U+FFFD);
//   an empty client name reads "Unnamed client", an empty port name
//   "Port <n>" by its port number, which stays with the device.
// - Identical devices stay apart: of the ports with one display name the
//   first keeps it and every other gets a suffix, " (<card's USB path>)"
//   where it has one, else " (<n>)" by its place among them. The first is
//   the one with the lowest USB path (the same socket wins whatever the
//   plug order), then those without one in address order.
// - Our own clients are not listed (our client by its number, and any
//   client by one of our names), nor the system client, nor ports that are
//   no MIDI ports.
// - Ports in address order, "Midi Through" after every other: choosing it
//   both ways loops our requests back to us.
// A port that both sends and receives has the same name in both lists.
class CAlsaListing {
public:
  struct SEntry {
    std::string name;  // the display name
    SAlsaPort port;    // as read, to check at the address before connecting
  };

  CAlsaListing() = default;
  // ownClient is our own sequencer client's number (-1: none); ownNames as
  // GetOwnAlsaClientNames.
  CAlsaListing(const std::vector<SAlsaPort>& ports, int ownClient,
               const std::vector<std::string>& ownNames);

  const std::vector<SEntry>& GetSources() const { return m_sources; }
  const std::vector<SEntry>& GetDestinations() const { return m_destinations; }
  // The entry of that display name; null when there is none.
  const SEntry* Find(bool source, const std::string& name) const;

  // A port's name before identical devices are told apart.
  static std::string PlainName(const SAlsaPort& port);

private:
  std::vector<SEntry> m_sources;
  std::vector<SEntry> m_destinations;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
