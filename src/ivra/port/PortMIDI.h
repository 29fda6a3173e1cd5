#pragma once

#include <string>

#include <wx/event.h>

#include "ivra/midi/EventSysEx.h"
#include "ivra/midi/EventSysExDone.h"
#include "ivra/midi/Stream.h"
#include "quor/port/PortMIDIBase.h"

namespace Ivra {
namespace Port {

// The port the protocol clients register on and send through, joined to the
// MIDI stream: finished frames go out as System Exclusive, received System
// Exclusive goes to the framework's checks and dispatch, and every finished
// send is told to the protocol that made it, if that one is still registered.
// Main thread only: the stream's events are dispatched there.
class CPortMIDI : public wxEvtHandler, public Quor::Port::CPortMIDIBase {
public:
  CPortMIDI();
  CPortMIDI(const CPortMIDI&) = delete;
  CPortMIDI& operator=(const CPortMIDI&) = delete;

  // The stream to send through; it must outlive its use here, so clear it
  // before the stream goes.
  void SetOutStream(Ivra::MIDI::CStream& stream) { m_stream = &stream; }
  // No stream: sends return -1 until the next SetOutStream.
  void ClearOutStream() { m_stream = nullptr; }

  void RegisterProtocol(Quor::Port::CProtocolBase* protocol) override;
  // Not available on MIDI: the stream's synchronous send sends nothing.
  void Send(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) override;
  // The frame (the stream's first GetPos() / 8 bytes) is copied before this
  // returns. The transaction identifier, or -1 without a stream or output.
  int SendAsync(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) override;
  // Nothing in this system replies through the port.
  void Reply(Quor::Port::CProtocolBase*, const Quor::CBitStreamO&) override {}
  int ReplyAsync(Quor::Port::CProtocolBase*, const Quor::CBitStreamO&) override { return -1; }
  void ReplyVoid() override {}
  uint32_t GetPeerRecvBufferSize() const override { return 1024; }
  std::string GetNativeErrorString(const Quor::Port::SResult& result) override;

  // One received frame through the framework's checks and dispatch; its
  // result code.
  int HandleData(const unsigned char* data, int length);

  void OnEvntSysEx(Ivra::MIDI::CEventSysEx& event);
  void OnEvntSysExDone(Ivra::MIDI::CEventSysExDone& event);

private:
  Ivra::MIDI::CSysEx FrameOf(const Quor::CBitStreamO& stream) const;

  Ivra::MIDI::CStream* m_stream;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace Port
}  // namespace Ivra
