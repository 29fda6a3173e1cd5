/*
 * Puts a send request into its idle state: no destination, no bytes, no completion procedure, flag
 * clear.
 */
#include "ivra/midi/MIDIHeader.h"

namespace Ivra {
namespace MIDI {

CMIDIHeader::CMIDIHeader() : MIDISysexSendRequest() {
  destination = 0;
  data = nullptr;
  bytesToSend = 0;
  complete.store(0, std::memory_order_relaxed);
  reserved[0] = reserved[1] = reserved[2] = 0;
  completionProc = nullptr;
  completionRefCon = nullptr;
}

}  // namespace MIDI
}  // namespace Ivra
