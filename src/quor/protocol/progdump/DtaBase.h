#pragma once

#include <cstdint>
#include <string>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/progdump/Header.h"
#include "quor/protocol/progdump/ProgDumpBase.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

// What the four data messages share: the header fields their flags select,
// then the data block (packed 7-bit-safe in MIDI form, plain bytes
// otherwise). The data are borrowed: the caller's buffer when writing, the
// protocol's shared receive buffer after reading.
class CDtaBase : public Port::CMsgBase {
public:
  // Refuses, writing nothing, a frame that would not fit the stream's buffer
  // (with the 292-byte transmit buffer: a block of more than 245 bytes).
  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  // Refuses a payload shorter than the header and a block that would unpack
  // beyond the shared receive buffer.
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetHeader1(unsigned char value) { m_header1 = value; }
  unsigned char GetHeader1() const { return m_header1; }
  void SetHeader3(unsigned char value) { m_header3 = value; }
  unsigned char GetHeader3() const { return m_header3; }
  void SetHeader4(unsigned char value) { m_header4 = value; }
  unsigned char GetHeader4() const { return m_header4; }
  // Up to kNameLength characters; the rest of the field is filled with zeros.
  void SetName(const char* name);
  // The field up to its first zero.
  std::string GetName() const;
  void SetData(const unsigned char* data, uint32_t length) {
    m_data = data;
    m_length = length;
  }
  const unsigned char* GetData() const { return m_data; }
  uint32_t GetLength() const { return m_length; }
  uint32_t GetFlags() const { return m_flags; }

protected:
  // Edit-buffer messages send header byte 2 as 0 and drop it when reading.
  CDtaBase(CProgDumpBase& protocol, uint32_t flags, unsigned messageID, bool carriesHeader2);

  void SetHeader2(unsigned char value) { m_header2 = value; }
  unsigned char GetHeader2() const { return m_header2; }

private:
  unsigned char m_header1 = 0;
  unsigned char m_header2 = 0;
  unsigned char m_header3 = 0;
  unsigned char m_header4 = 0;
  char m_name[kNameLength] = {};
  const unsigned char* m_data = nullptr;
  uint32_t m_length = 0;
  uint32_t m_flags;
  unsigned m_messageID;
  bool m_carriesHeader2;
};

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
