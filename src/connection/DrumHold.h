#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

namespace Ivra {
namespace MIDI {
class CStreamSpec;
}
}  // namespace Ivra

namespace Connection {

// One program's hold on the drum behind a port pair. The drum answers one
// request at a time, so while a Tamvex program (the window or tamvex-cli)
// holds a pair's ports, another one that asks for either of them is refused
// with a text naming the holder, and sends nothing.
//
// Each named port is a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a folder of the user's own in /tmp) whose name is a
// hash of the direction and the port's name, never the name itself, holding
// an flock and the holder's program name and pid. The lock ends with the
// process, so a program that crashed holds nothing. Holds within one
// process share their locks; the built-in emulated drum is private to its
// process and needs none.
class CDrumHold {
public:
  CDrumHold(const CDrumHold&) = delete;
  CDrumHold& operator=(const CDrumHold&) = delete;
  // The locks go with the last hold of this process that shares them.
  ~CDrumHold();

  // Takes the hold on the ports that spec names for this process, program
  // being the name that a refused program is told ("tamvex-cli"). Null when
  // another program holds one of them; *refusal then says which: 'MIDI
  // output "tamvex-drum:in" is in use by tamvex-cli (pid 4711). Try again
  // when it is done.' A lock file that cannot be made holds nothing back:
  // the hold is then taken without it.
  [[nodiscard]] static std::unique_ptr<CDrumHold> Take(const Ivra::MIDI::CStreamSpec& spec,
                                                       const wxString& program, wxString* refusal);

  // The lock file of a port: source is an input of ours; empty for a port
  // that needs no hold (none named, or the built-in drum).
  [[nodiscard]] static wxString LockPath(bool source, const wxString& name);

private:
  CDrumHold() = default;

  // The lock files this hold shares, by path.
  std::vector<std::string> m_paths;
};

}  // namespace Connection
