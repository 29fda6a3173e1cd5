#pragma once

#include "ivra/midi/SysEx.h"

namespace Ivra {
namespace MIDI {

// Writes and reads a System Exclusive message byte by byte. A byte put past
// the end of the message is dropped and a byte got past it reads as 0, so a
// wrong count never reaches memory outside the message.
class CSysExStream {
public:
  CSysExStream();
  explicit CSysExStream(CSysEx& message);
  // A new message as CSysEx(command, length), written from the first data
  // byte on.
  CSysExStream(unsigned char command, int length);

  void Put(unsigned char byte);
  CSysExStream& operator<<(unsigned char byte) {
    Put(byte);
    return *this;
  }
  unsigned char Get() const;
  const CSysExStream& operator>>(unsigned char& byte) const {
    byte = Get();
    return *this;
  }
  void Reset() const;

  operator CSysEx() const { return m_message; }

private:
  mutable int m_readPos;
  mutable int m_writePos;
  CSysEx m_message;
};

}  // namespace MIDI
}  // namespace Ivra
