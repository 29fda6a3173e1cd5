#pragma once

#include <cstring>
#include <string>

#include "ivra/midi/MIDICapsBase.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/XMMBase.h"

namespace Ivra {
namespace MIDI {

// The index of the first device of type T (CMIDIIn or CMIDIOut) whose display
// name is name, byte for byte (UTF-8), in one listing; -1 when there is none.
// The pointer only selects the type. For showing; opening goes by name.
template <typename T>
int FindDevice(const char* name, T*) {
  const int count = T::GetNumDevs();
  for (int index = 0; index < count; ++index) {
    CMIDICapsBase caps;
    if (T::GetDevCaps(static_cast<unsigned int>(index), &caps) &&
        std::strcmp(caps.GetName(), name) == 0) {
      return index;
    }
  }
  return -1;
}

// Why a port did not open, for the user: "no such port", "the port is busy",
// "permission denied on the ALSA sequencer", or the transport's own words.
std::string GetOpenFailureReason(MIDIStatus status, const std::string& detail);

// Opens the device of type T with that display name for the listener; null
// when it does not open, and then *reason says why (GetOpenFailureReason).
template <typename T, typename I>
T* CreateDevice(const char* name, I* listener, std::string* reason) {
  try {
    return new T(name, *listener);
  } catch (const XMMBase<T>& error) {
    *reason = GetOpenFailureReason(error.GetStatus(), error.GetDetail());
    return nullptr;
  }
}

}  // namespace MIDI
}  // namespace Ivra
