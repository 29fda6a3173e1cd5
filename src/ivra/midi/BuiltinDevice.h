#pragma once

namespace Emulator {
class CDrum;
}

namespace Ivra {
namespace MIDI {

// The built-in device: the emulated drum, listed as a source and a
// destination of this name with every MIDI API choice, after the devices of
// the chosen transport (alone with EMIDIApi::kBuiltin).
extern const char* const kBuiltinDeviceName;

// The drum behind the built-in device. It lives as long as the process and
// keeps its memory while streams come and go. Configure its knobs and read
// or set its memory through it (include "emulator/Drum.h", link
// tamvex_emulator).
Emulator::CDrum& GetBuiltinDrum();

}  // namespace MIDI
}  // namespace Ivra
