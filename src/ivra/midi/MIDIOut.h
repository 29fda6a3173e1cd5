#pragma once

#include "ivra/midi/IMIDIOut.h"
#include "ivra/midi/MIDICapsBase.h"
#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

// One opened MIDI output: short messages now, System Exclusive asynchronously
// with a completion to the listener.
class CMIDIOut {
public:
  // Opens the destination of that display name, as the service lists it
  // now. Throws XMMBase<CMIDIOut> when the service refuses a step; what was
  // acquired until then is given back first.
  CMIDIOut(const char* name, IMIDIOut& listener);
  ~CMIDIOut();
  CMIDIOut(const CMIDIOut&) = delete;
  CMIDIOut& operator=(const CMIDIOut&) = delete;

  static int GetNumDevs();
  static bool GetDevCaps(unsigned int index, CMIDICapsBase* caps);

  int Close();
  int Reset();
  int PrepareHeader(MIDISysexSendRequest*) { return 0; }
  int UnprepareHeader(MIDISysexSendRequest*) { return 0; }

  // Sends as many bytes as MIDI 1.0 gives a message with this status byte.
  MIDIStatus ShortMsg(unsigned char status, unsigned char data1, unsigned char data2);
  // The request and its bytes must live until the listener's OnDone.
  MIDIStatus LongMsg(MIDISysexSendRequest* request);

  // The completion procedure given to the service; its context is the listener.
  static void OnSysEx(MIDISysexSendRequest* request);

  // The length of a short message with this status byte: 3, 2 or 1; 0 for a
  // data byte and for F0, which begins System Exclusive.
  static unsigned GetShortMsgLength(unsigned char status);

private:
  IMIDIOut* m_listener;
  MIDIClientRef m_client;
  MIDIPortRef m_port;
  MIDIEndpointRef m_destination;
};

}  // namespace MIDI
}  // namespace Ivra
