#pragma once

#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

// The service's System Exclusive send request, every field zero at first.
class CMIDIHeader : public MIDISysexSendRequest {
public:
  CMIDIHeader();

  // The service sets the flag from its own thread.
  bool IsDone() const { return complete.load(std::memory_order_acquire) != 0; }
};

}  // namespace MIDI
}  // namespace Ivra
