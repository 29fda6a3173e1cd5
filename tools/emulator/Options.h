#pragma once

#include <string>

#include "emulator/Settings.h"
#include "ivra/midi/MIDIService.h"

namespace Emulator {

// The command line of tamvex-drum.
struct SProgramOptions {
  // kAuto (ALSA when its sequencer is usable, else JACK), kAlsa or kJack.
  Ivra::MIDI::EMIDIApi api = Ivra::MIDI::EMIDIApi::kAuto;
  std::string name = "tamvex-drum";  // client name; the ports are NAME:in and NAME:out
  // A rawmidi device (/dev/snd/midiCcDd) to speak through instead of ports of
  // a MIDI service: the drum behind a MIDI interface's cable.
  std::string rawmidi;
  std::string stateDir;              // empty: the banks live as long as the program
  bool empty = false;                // start with empty banks, not the demonstration content
  bool help = false;
  bool version = false;  // --version without a number: the program's own
  SSettings settings;
};

// False, with the reason in *error, for a command line that does not parse.
[[nodiscard]] bool ParseOptions(int argc, const char* const* argv, SProgramOptions* options,
                                std::string* error);
std::string GetUsage();

// The file in which a drum with a state folder keeps its banks.
std::string GetStateFile(const std::string& stateDir);

}  // namespace Emulator
