#include "ivra/port/PortMIDI.h"

#include "quor/port/ProtocolBase.h"

namespace Ivra {
namespace Port {

// Short messages (wxEVT_MIDI) have no entry: the drum speaks System Exclusive only.
wxBEGIN_EVENT_TABLE(CPortMIDI, wxEvtHandler)
  EVT_SYSEX(CPortMIDI::OnEvntSysEx)
  EVT_SYSEX_DONE(CPortMIDI::OnEvntSysExDone)
wxEND_EVENT_TABLE()

CPortMIDI::CPortMIDI() : CPortMIDIBase(0x7F), m_stream(nullptr) {}

void CPortMIDI::RegisterProtocol(Quor::Port::CProtocolBase* protocol) {
  CPortMIDIBase::RegisterProtocol(protocol);
}

Ivra::MIDI::CSysEx CPortMIDI::FrameOf(const Quor::CBitStreamO& stream) const {
  // A frame begins with F0 and ends with F7, so the message holds exactly its bytes.
  return Ivra::MIDI::CSysEx(stream.GetBuffer(), stream.GetPos() / 8);
}

void CPortMIDI::Send(Quor::Port::CProtocolBase*, const Quor::CBitStreamO& stream) {
  if (m_stream) {
    m_stream->SendSysExSync(FrameOf(stream));
  }
}

int CPortMIDI::SendAsync(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) {
  if (!m_stream) {
    return -1;
  }
  // Only a protocol that follows its sends hears of their completion; for
  // the others the main loop is not woken when a frame has gone out.
  return m_stream->SendSysExAsync(FrameOf(stream), protocol, protocol && protocol->FollowsSends());
}

std::string CPortMIDI::GetNativeErrorString(const Quor::Port::SResult& result) {
  switch (result.m_code) {
    case Quor::Port::SResult::kOK:
      return "OK";
    case kMIDIError:
      return "MIDI Error";
    case kNotHalvikMessage:
      return "Not a Halvik MIDI Message";
    case kUnknownMIDIMessage:
      return "Unknown MIDI Message";
    default:
      return "Unknown MIDI Error";
  }
}

int CPortMIDI::HandleData(const unsigned char* data, int length) {
  const Quor::CBitStreamI stream(data, length > 0 ? static_cast<uint32_t>(length) * 8 : 0);
  return OnReceive(stream);
}

void CPortMIDI::OnEvntSysEx(Ivra::MIDI::CEventSysEx& event) {
  int length = 0;
  const unsigned char* data = event.GetSysEx(&length);
  // A frame the framework refuses (another maker's, a wrong check byte, an
  // unknown protocol) is dropped without a word.
  (void)HandleData(data, length);
}

void CPortMIDI::OnEvntSysExDone(Ivra::MIDI::CEventSysExDone& event) {
  auto* protocol = static_cast<Quor::Port::CProtocolBase*>(event.GetUserData());
  // A protocol gone between its send and this completion is no longer
  // registered, and is not followed.
  if (protocol && IsProtocolHandlerRegistered(protocol)) {
    protocol->OnSendDone(event.GetTransactionID());
  }
}

}  // namespace Port
}  // namespace Ivra
