/*
 * Passes the framing of a message, written or read, on to its protocol, and works out from the
 * protocol's port whether a whole frame fits an output stream.
 */
#include "quor/port/MsgBase.h"

#include "quor/port/PortBase.h"
#include "quor/port/ProtocolBase.h"

namespace Quor {
namespace Port {

void CMsgBase::MsgProlog(CBitStreamO* stream, unsigned messageID, SInfoO* info) const {
  m_protocol->MsgProlog(stream, messageID, info);
}

void CMsgBase::MsgEpilog(CBitStreamO* stream) const {
  m_protocol->MsgEpilog(stream);
}

void CMsgBase::MsgProlog(const CBitStreamI& stream, unsigned messageID, SInfoI* info) const {
  m_protocol->MsgProlog(stream, messageID, info);
}

void CMsgBase::MsgEpilog(const CBitStreamI& stream) const {
  m_protocol->MsgEpilog(stream);
}

bool CMsgBase::FrameFits(const CBitStreamO& stream, uint32_t midiPayload,
                         uint32_t usbPayload) const {
  const CPortBase* port = m_protocol->GetPort();
  // Without a port the frame's overhead is unknown, so the answer is no.
  if (!port) {
    return false;
  }
  const uint64_t payload = port->GetType() == kPortType_MIDI ? midiPayload : usbPayload;
  // The sum is taken in 64 bits so that a huge payload cannot wrap round and seem to fit. With a
  // prolog of 7 and an epilog of 2, a payload of 283 just fills 292 bytes.
  const uint64_t frame = uint64_t{port->GetPrologSize()} + payload + port->GetEpilogSize();
  const uint64_t start = stream.GetPos() / 8;
  return start + frame <= stream.GetSize() / 8;
}

}  // namespace Port
}  // namespace Quor
