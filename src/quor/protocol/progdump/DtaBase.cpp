/*
 * Turns a data message into a frame and back: the header fields chosen by m_flags, then a block
 * that fills the rest of the payload. The block has no length field of its own, so Read derives it
 * from the payload length. Write takes the bytes from the caller's buffer, and Read leaves m_data
 * pointing into the shared one, so neither owns them.
 */
#include "quor/protocol/progdump/DtaBase.h"

#include <cstring>

#include "quor/protocol/progdump/MIDIBuffer.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

CDtaBase::CDtaBase(CProgDumpBase& protocol, uint32_t flags, unsigned messageID, bool carriesHeader2)
    : CMsgBase(protocol),
      m_flags(flags),
      m_messageID(messageID),
      m_carriesHeader2(carriesHeader2) {}

void CDtaBase::SetName(const char* name) {
  // Clearing first removes the tail of a longer earlier name; a null name leaves the field all
  // zeros.
  std::memset(m_name, 0, sizeof m_name);
  for (uint32_t i = 0; name && i < kNameLength && name[i] != '\0'; ++i) {
    m_name[i] = name[i];
  }
}

std::string CDtaBase::GetName() const {
  uint32_t length = 0;
  while (length < kNameLength && m_name[length] != '\0') {
    ++length;
  }
  // A name of 32 characters has no closing zero, hence the explicit length.
  return std::string(m_name, length);
}

uint32_t CDtaBase::Write(CBitStreamO* stream) const {
  const uint32_t header = GetHeaderSize(m_flags);
  // Stream sizes count bits in 32 bits, so no buffer holds 2^29 bytes or more.
  constexpr uint32_t kNeverFits = 1u << 29;
  // Checked before the sizes are added up, so that neither payload sum can wrap around. A null
  // pointer is accepted with length 0.
  if ((!m_data && m_length > 0) || m_length >= kNeverFits) {
    return 0;
  }
  const unsigned char header2 = m_carriesHeader2 ? m_header2 : 0;
  return WriteFrame(
      stream, m_messageID, header + GetPackedLength(m_length), header + m_length, [&](bool midi) {
        if (midi) {
          WriteMIDIHeader(stream, m_flags, m_header1, header2, m_header3, m_header4, m_name);
          return WriteMIDIBuffer(stream, m_data, m_length);
        }
        WriteDefaultHeader(stream, m_flags, m_header1, header2, m_header3, m_header4, m_name);
        for (uint32_t i = 0; i < m_length; ++i) {
          stream->Wr_U8(m_data[i]);
        }
        return true;
      });
}

uint32_t CDtaBase::Read(const CBitStreamI& stream) {
  const uint32_t header = GetHeaderSize(m_flags);
  return ReadFrame(stream, m_messageID, header, header, [&](const Port::SInfoI& info) {
    const CArray<unsigned char> shared = CProgDumpBase::GetSharedBuffer();
    // The header size was passed as the least payload, so this subtraction cannot go below zero.
    const uint32_t block = info.m_length - header;
    if ((info.m_midi ? GetUnpackedLength(block) : block) > shared.m_count) {
      return false;
    }
    // Stays 0 when the flags leave out byte 2; a message that carries the byte then stores that 0.
    unsigned char header2 = 0;
    ReadDefaultHeader(stream, m_flags, &m_header1, &header2, &m_header3, &m_header4, m_name);
    if (m_carriesHeader2) {
      m_header2 = header2;
    }
    uint32_t count = block;
    if (info.m_midi) {
      const int32_t unpacked = ReadMIDIBuffer(shared, stream, block);
      if (unpacked < 0) {
        return false;
      }
      count = static_cast<uint32_t>(unpacked);
    } else {
      for (uint32_t i = 0; i < block; ++i) {
        shared.m_data[i] = stream.Rd_U8();
      }
    }
    // Set once the whole block has been unpacked or copied. A later read into the shared buffer
    // changes the bytes seen through this pointer.
    m_data = shared.m_data;
    m_length = count;
    return true;
  });
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
