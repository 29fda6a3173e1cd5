#pragma once

#include <string>
#include <vector>

namespace Ivra {
namespace MIDI {
namespace Service {

// Every name a client of our programs may have, whichever program made it:
// the window's "Tamvex Manager", the command line's "tamvex-cli", and ours
// (the service's client name, SetMIDIClientName).
std::vector<std::string> GetOwnAlsaClientNames(const std::string& ours);

// True for a client of one of our programs: a name of ours, or one with the
// suffix FreeAlsaClientName adds ("Tamvex Manager-2").
bool IsOwnAlsaClientName(const std::string& name, const std::vector<std::string>& own);

// The name itself when no client in taken has it, else the first free of
// "<name>-2", "<name>-3"...
std::string FreeAlsaClientName(const std::string& name, const std::vector<std::string>& taken);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
