#pragma once

#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

// Listener of an opened output. Only OnDone is raised by the devices here.
class IMIDIOut {
public:
  virtual void OnClose() = 0;
  // Called on a thread of the MIDI service when the request is finished; the
  // request passes to the listener with the call.
  virtual void OnDone(MIDISysexSendRequest* request) = 0;
  virtual void OnOpen() = 0;

protected:
  ~IMIDIOut() = default;
};

}  // namespace MIDI
}  // namespace Ivra
