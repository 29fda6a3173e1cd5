#pragma once

#include <memory>

#include "ivra/midi/IMIDIIn.h"
#include "ivra/midi/MIDICapsBase.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Parser.h"

namespace Ivra {
namespace MIDI {

// One opened MIDI input. Input flows to the listener, on the service's input
// thread, from the end of construction to Close.
class CMIDIIn {
public:
  // Opens the source of that display name, as the service lists it now.
  // Throws XMMBase<CMIDIIn> when the service refuses a step; what was
  // acquired until then is given back first.
  CMIDIIn(const char* name, IMIDIIn& listener);
  ~CMIDIIn();
  CMIDIIn(const CMIDIIn&) = delete;
  CMIDIIn& operator=(const CMIDIIn&) = delete;

  static int GetNumDevs();
  static bool GetDevCaps(unsigned int index, CMIDICapsBase* caps);

  int Close();
  int Reset();
  int Start() { return 0; }
  int Stop() { return 0; }

  // The service's read procedure: the port's context is the parser.
  static void OnMIDI(const MIDIPacketList* list, void* readProcRefCon, void* srcConnRefCon);

private:
  MIDIClientRef m_client;
  MIDIPortRef m_port;
  MIDIEndpointRef m_source;
  std::unique_ptr<CParser> m_parser;
};

}  // namespace MIDI
}  // namespace Ivra
