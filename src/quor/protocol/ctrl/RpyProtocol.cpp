#include "quor/protocol/ctrl/RpyProtocol.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CRpyProtocol::CRpyProtocol(CCtrlBase& protocol) : CMsgBase(protocol) {}

void CRpyProtocol::SetSupported(Port::EProtocolID id, bool supported) {
  if (id < Port::kProtocolCount) {
    m_supported[id] = supported;
  }
}

bool CRpyProtocol::IsSupported(Port::EProtocolID id) const {
  return id < Port::kProtocolCount && m_supported[id];
}

void CRpyProtocol::SetVersion(Port::EProtocolID id, int version) {
  if (id < Port::kProtocolCount) {
    m_version[id] = version;
  }
}

int CRpyProtocol::GetVersion(Port::EProtocolID id) const {
  return id < Port::kProtocolCount ? m_version[id] : 0;
}

uint32_t CRpyProtocol::Write(CBitStreamO* stream) const {
  uint32_t entries = 0;
  for (bool supported : m_supported) {
    entries += supported ? 1 : 0;
  }
  const uint32_t payload = 1 + 2 * entries;
  return WriteFrame(stream, kID, payload, payload, [&](bool /*midi*/) {
    // The count goes first but is known only after the entries.
    const uint32_t countPos = stream->GetPos();
    stream->Wr_U8(0);
    uint32_t count = 0;
    for (uint32_t id = 0; id < Port::kProtocolCount; ++id) {
      if (m_supported[id]) {
        stream->Wr_U8(static_cast<uint8_t>(id));
        stream->Wr_U8(static_cast<uint8_t>(m_version[id] & 0xFF));
        ++count;
      }
    }
    stream->WrAtPos_U(countPos, count, 8);
  });
}

// A count beyond the entries the payload holds is refused before anything is
// read. Entries for identifiers above 14 are read and skipped.
uint32_t CRpyProtocol::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 1, 1, [&](const Port::SInfoI& info) {
    const uint32_t count = stream.Pk_U8();
    if (1 + 2 * count > info.m_length) {
      return false;
    }
    for (bool& supported : m_supported) {
      supported = false;
    }
    stream.Rd_U8();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t id = stream.Rd_U8();
      const uint8_t version = stream.Rd_U8();
      if (id < Port::kProtocolCount) {
        m_supported[id] = true;
        m_version[id] = version;
      }
    }
    return true;
  });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
