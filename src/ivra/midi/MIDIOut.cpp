#include "ivra/midi/MIDIOut.h"

#include "ivra/midi/MIDIClient.h"
#include "ivra/midi/XMMBase.h"

namespace Ivra {
namespace MIDI {

CMIDIOut::CMIDIOut(const char* name, IMIDIOut& listener)
    : m_listener(&listener), m_client(nullptr), m_port(nullptr), m_destination(0) {
  MIDIStatus status = ClientCreate(&m_client);
  if (status != kMIDIStatusOK) {
    m_client = nullptr;
    throw XMMBase<CMIDIOut>(status);
  }
  std::string error;
  status = MIDIOutputPortCreate(m_client, "out", &m_port);
  if (status == kMIDIStatusOK) {
    status = MIDIPortConnectDestination(m_port, name, &m_destination, &error);
    if (status == kMIDIStatusOK) {
      return;
    }
    m_destination = 0;
  }
  Close();
  throw XMMBase<CMIDIOut>(status, error);
}

CMIDIOut::~CMIDIOut() {
  Close();
}

int CMIDIOut::GetNumDevs() {
  return static_cast<int>(MIDIGetNumberOfDestinations());
}

bool CMIDIOut::GetDevCaps(unsigned int index, CMIDICapsBase* caps) {
  return GetEndpointCaps(MIDIGetDestination(index), caps);
}

int CMIDIOut::Close() {
  // Disposing of the port completes what is still waiting to be sent, so
  // the listener has every request back before this returns.
  if (m_port) {
    MIDIPortDispose(m_port);
    m_port = nullptr;
    m_destination = 0;
  }
  if (!m_client) {
    return ClientGetCount();
  }
  m_client = nullptr;
  return ClientDispose();
}

int CMIDIOut::Reset() {
  MIDIRestart();
  return 0;
}

unsigned CMIDIOut::GetShortMsgLength(unsigned char status) {
  if (status < 0x80) {
    return 0;
  }
  if (status < 0xC0 || (status >= 0xE0 && status < 0xF0)) {
    return 3;  // note off and on, key pressure, control change, pitch bend
  }
  if (status < 0xE0) {
    return 2;  // program change, channel pressure
  }
  switch (status) {
    case 0xF0:
      return 0;
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 2;
    case 0xF2:  // song position
      return 3;
    default:  // tune request, end of exclusive, the undefined ones, real time
      return 1;
  }
}

MIDIStatus CMIDIOut::ShortMsg(unsigned char status, unsigned char data1, unsigned char data2) {
  const unsigned length = GetShortMsgLength(status);
  if (length == 0) {
    return kMIDIStatusInvalidArgument;
  }
  const uint8_t bytes[3] = {status, data1, data2};
  const MIDIPacket packet{0, length, bytes};
  const MIDIPacketList list{1, &packet};
  return MIDISend(m_port, m_destination, &list);
}

MIDIStatus CMIDIOut::LongMsg(MIDISysexSendRequest* request) {
  request->destination = m_destination;
  request->complete.store(0, std::memory_order_relaxed);
  request->completionProc = &CMIDIOut::OnSysEx;
  request->completionRefCon = m_listener;
  return MIDISendSysex(m_port, request);
}

void CMIDIOut::OnSysEx(MIDISysexSendRequest* request) {
  if (request->complete.load(std::memory_order_acquire)) {
    static_cast<IMIDIOut*>(request->completionRefCon)->OnDone(request);
  }
}

}  // namespace MIDI
}  // namespace Ivra
