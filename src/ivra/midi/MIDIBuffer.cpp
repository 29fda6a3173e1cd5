/*
 * Allocates the request's bytes, zeroed; a size of zero or less gives a null buffer and size 0.
 */
#include "ivra/midi/MIDIBuffer.h"

namespace Ivra {
namespace MIDI {

CMIDIBuffer::CMIDIBuffer(int size)
    : m_data(size > 0 ? new unsigned char[static_cast<size_t>(size)]() : nullptr),
      m_size(size > 0 ? size : 0) {}

CMIDIBuffer::~CMIDIBuffer() {
  m_data.reset();
  m_userData = nullptr;
}

}  // namespace MIDI
}  // namespace Ivra
