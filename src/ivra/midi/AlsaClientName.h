#pragma once

#include <string>
#include <vector>

namespace Ivra {
namespace MIDI {
namespace Service {

// The name our sequencer client asks for: "Tamvex Manager" for the window,
// "tamvex-cli" for the command line (by the program's name unless set).
// Its ports are "in" and "out".
std::string GetAlsaClientName();
// Changes the name for sequencer clients opened after the call.
void SetAlsaClientName(const std::string& name);

// Every name a client of our programs may have, whichever program made it:
// ours, and the programs' own names.
std::vector<std::string> GetOwnAlsaClientNames();

// True for a client of one of our programs: a name of ours, or one with the
// suffix FreeAlsaClientName adds ("Tamvex Manager-2").
bool IsOwnAlsaClientName(const std::string& name, const std::vector<std::string>& own);

// The name itself when no client in taken has it, else the first free of
// "<name>-2", "<name>-3"...
std::string FreeAlsaClientName(const std::string& name, const std::vector<std::string>& taken);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
