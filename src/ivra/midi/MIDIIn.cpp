/*
 * Opens a source in three steps (shared client, port, connection), which Close undoes in reverse,
 * skipping those not reached. Packets arrive on the service's thread in OnMIDI, which hands them
 * one by one to the parser made for the listener.
 */
#include "ivra/midi/MIDIIn.h"

#include "ivra/midi/MIDIClient.h"
#include "ivra/midi/XMMBase.h"

namespace Ivra {
namespace MIDI {

CMIDIIn::CMIDIIn(const char* name, IMIDIIn& listener)
    : m_client(nullptr),
      m_port(nullptr),
      m_source(0),
      m_parser(std::make_unique<CParser>(&listener)) {
  MIDIStatus status = ClientCreate(&m_client);
  if (status != kMIDIStatusOK) {
    // A failed create added no holder, so there is no hold to give back.
    m_client = nullptr;
    throw XMMBase<CMIDIIn>(status);
  }
  std::string error;
  status = MIDIInputPortCreate(m_client, "in", &CMIDIIn::OnMIDI, m_parser.get(), &m_port);
  if (status == kMIDIStatusOK) {
    status = MIDIPortConnectSource(m_port, name, nullptr, &m_source, &error);
    if (status == kMIDIStatusOK) {
      return;
    }
    m_source = 0;
  }
  // The destructor does not run for a constructor that throws, so the steps done so far are undone
  // here.
  Close();
  throw XMMBase<CMIDIIn>(status, error);
}

CMIDIIn::~CMIDIIn() {
  // The port is gone, and with it every read procedure call, before the
  // parser those calls use.
  Close();
  m_parser.reset();
}

int CMIDIIn::GetNumDevs() {
  return static_cast<int>(MIDIGetNumberOfSources());
}

bool CMIDIIn::GetDevCaps(unsigned int index, CMIDICapsBase* caps) {
  return GetEndpointCaps(MIDIGetSource(index), caps);
}

int CMIDIIn::Close() {
  if (m_source) {
    MIDIPortDisconnectSource(m_port, m_source);
    m_source = 0;
  }
  if (m_port) {
    MIDIPortDispose(m_port);
    m_port = nullptr;
  }
  if (!m_client) {
    return ClientGetCount();
  }
  // Cleared so that a second Close, such as the destructor's after an explicit one, does not give
  // back another holder's share.
  m_client = nullptr;
  return ClientDispose();
}

int CMIDIIn::Reset() {
  MIDIRestart();
  return 0;
}

void CMIDIIn::OnMIDI(const MIDIPacketList* list, void* readProcRefCon, void*) {
  auto* parser = static_cast<CParser*>(readProcRefCon);
  for (uint32_t i = 0; i < list->numPackets; ++i) {
    parser->HandlePacket(&list->packet[i]);
  }
}

}  // namespace MIDI
}  // namespace Ivra
