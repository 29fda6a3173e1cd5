/*
 * Steps separate read and write positions through a message held by value, so writing leaves the
 * message passed in unchanged.
 */
#include "ivra/midi/SysExStream.h"

namespace Ivra {
namespace MIDI {

CSysExStream::CSysExStream() : m_readPos(0), m_writePos(0) {}

CSysExStream::CSysExStream(CSysEx& message) : m_readPos(0), m_writePos(0), m_message(message) {}

// Writing starts at 5, after the command: with length 8, data bytes go to 5 and 6, before F7 at 7.
CSysExStream::CSysExStream(unsigned char command, int length)
    : m_readPos(0), m_writePos(5), m_message(command, length) {}

void CSysExStream::Put(unsigned char byte) {
  if (m_writePos >= 0 && m_writePos < m_message.GetLength()) {
    m_message[m_writePos] = byte;
  }
  ++m_writePos;
}

unsigned char CSysExStream::Get() const {
  const int at = m_readPos++;
  // The cast picks the const operator[], which does not copy shared bytes.
  return at >= 0 && at < m_message.GetLength() ? static_cast<const CSysEx&>(m_message)[at] : 0;
}

void CSysExStream::Reset() const {
  m_readPos = 0;
  m_writePos = 0;
}

}  // namespace MIDI
}  // namespace Ivra
