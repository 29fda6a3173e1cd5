#pragma once

#include <cstring>
#include <string>

#include "ivra/midi/MIDICapsBase.h"
#include "ivra/midi/XMMBase.h"

namespace Ivra {
namespace MIDI {

// The index of the first device of type T (CMIDIIn or CMIDIOut) whose display
// name is name, byte for byte (UTF-8); -1 when there is none. The pointer only
// selects the type.
template <typename T>
int FindDevice(const char* name, T*) {
  const int count = T::GetNumDevs();
  for (int index = 0; index < count; ++index) {
    CMIDICapsBase caps;
    T::GetDevCaps(static_cast<unsigned int>(index), &caps);
    if (std::strcmp(caps.GetName(), name) == 0) {
      return index;
    }
  }
  return -1;
}

// Opens the device of type T with that name for the listener; null when no
// device has the name or opening it fails (the failure is not reported).
template <typename T, typename I>
T* CreateDevice(const char* name, I* listener) {
  const int index = FindDevice<T>(name, static_cast<T*>(nullptr));
  if (index < 0) {
    return nullptr;
  }
  try {
    return new T(static_cast<unsigned int>(index), *listener);
  } catch (const XMMBase<T>& error) {
    std::string text;
    error.GetErrorText(text);
    return nullptr;
  }
}

}  // namespace MIDI
}  // namespace Ivra
