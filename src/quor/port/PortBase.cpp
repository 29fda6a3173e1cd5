/*
 * Keeps a fixed table of protocol pointers, one slot per identifier, in which an unused slot
 * points to the shared placeholder and not to null. Registering and unregistering swap entries;
 * the open, close, error and damage notices walk the table from slot 0 upward. Because of the
 * placeholder no loop or lookup here tests a slot for null, and a derived port can dispatch
 * straight through GetSlot.
 */
#include "quor/port/PortBase.h"

#include "quor/port/ProtocolBase.h"
#include "quor/port/ProtocolDummy.h"

namespace Quor {
namespace Port {

CPortBase::CPortBase() {
  // Has to happen before any notice or lookup, since the loops below call through every entry
  // unchecked.
  m_protocols.fill(&g_protocolDummy);
}

CPortBase::~CPortBase() = default;

// A protocol whose identifier is out of range has no slot and is left out.
void CPortBase::RegisterProtocol(CProtocolBase* protocol) {
  if (protocol && protocol->GetProtocolID() < kProtocolCount) {
    m_protocols[protocol->GetProtocolID()] = protocol;
  }
}

void CPortBase::UnregisterProtocol(CProtocolBase* protocol) {
  if (protocol && protocol->GetProtocolID() < kProtocolCount) {
    m_protocols[protocol->GetProtocolID()] = &g_protocolDummy;
  }
}

bool CPortBase::IsProtocolRegistered(EProtocolID id) const {
  // The range test comes first, so that an identifier of 15 never indexes the 15-entry table.
  return id < kProtocolCount && m_protocols[id] != &g_protocolDummy;
}

// Null gives false because no slot holds null; the placeholder's address gives true while a slot
// is empty.
bool CPortBase::IsProtocolHandlerRegistered(const CProtocolBase* protocol) const {
  for (const CProtocolBase* slot : m_protocols) {
    if (slot == protocol) {
      return true;
    }
  }
  return false;
}

uint32_t CPortBase::GetProtocolVersion(EProtocolID id) const {
  return id < kProtocolCount ? m_protocols[id]->GetProtocolVersion() : 0;
}

void CPortBase::OnOpen() {
  for (CProtocolBase* slot : m_protocols) {
    slot->OnOpen();
  }
}

void CPortBase::OnClose() {
  for (CProtocolBase* slot : m_protocols) {
    slot->OnClose();
  }
}

void CPortBase::OnError(const SResult& result) {
  for (CProtocolBase* slot : m_protocols) {
    slot->OnError(result);
  }
}

void CPortBase::OnDamagedFrame() {
  for (CProtocolBase* slot : m_protocols) {
    slot->OnDamagedFrame();
  }
}

std::string CPortBase::GetErrorString(const SResult& result) {
  switch (result.m_code) {
    case SResult::kPortFailure:
      return "Port failure";
    case SResult::kCRCError:
      return "Message CRC error";
    case SResult::kBufferSizeError:
      return "Buffer size error";
    case SResult::kUnknownProtocol:
      return "Unknown protocol";
    case SResult::kUnregisteredProtocol:
      return "Unregistered protocol";
    case SResult::kSendFailed:
      return "Send failed";
    case SResult::kUnknownMessage:
      return "Unknown message";
    default:
      return GetNativeErrorString(result);
  }
}

}  // namespace Port
}  // namespace Quor
