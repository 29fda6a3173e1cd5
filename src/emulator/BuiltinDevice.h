#pragma once

namespace Emulator {

class CDrum;

// The built-in device: the emulated drum, listed by the MIDI service as a
// source and a destination of this name with every MIDI API choice, after the
// devices of the chosen transport (alone with EMIDIApi::kBuiltin).
extern const char* const kBuiltinDeviceName;

// The process's own built-in device, made on first use: hands it to the MIDI
// service, so that the service lists it. False, and nothing changed, while a
// MIDI client is alive. The programs call it once at start; a test that put a
// built-in device of its own in its place calls it to put this one back.
bool InstallBuiltinDevice();

// The drum behind the process's own built-in device. It lives as long as the
// process and keeps its memory while streams come and go. Configure its knobs
// and read or set its memory through it.
CDrum& GetBuiltinDrum();

}  // namespace Emulator
