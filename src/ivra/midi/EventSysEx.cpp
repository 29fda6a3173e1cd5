/*
 * Keeps a private copy of the message bytes in each event, so that neither the caller's buffer nor
 * the event it was cloned from has to outlive it.
 */
#include "ivra/midi/EventSysEx.h"

#include <cstring>

namespace Ivra {
namespace MIDI {

namespace {

std::unique_ptr<unsigned char[]> Copy(const unsigned char* data, int length) {
  if (!data || length <= 0) {
    return nullptr;
  }
  std::unique_ptr<unsigned char[]> copy(new unsigned char[static_cast<size_t>(length)]);
  std::memcpy(copy.get(), data, static_cast<size_t>(length));
  return copy;
}

}  // namespace

CEventSysEx::CEventSysEx() : wxEvent(-1, wxEVT_SYSEX), m_valid(false), m_length(0) {}

// The length becomes 0 under the same condition that makes Copy return null, so pointer and length
// always agree.
CEventSysEx::CEventSysEx(const unsigned char* data, int length, bool valid)
    : wxEvent(-1, wxEVT_SYSEX),
      m_valid(valid),
      m_length(data && length > 0 ? length : 0),
      m_data(Copy(data, length)) {}

CEventSysEx::CEventSysEx(const CEventSysEx& other)
    : wxEvent(other),
      m_valid(other.m_valid),
      m_length(other.m_length),
      m_data(Copy(other.m_data.get(), other.m_length)) {}

// The event keeps ownership: the pointer is good only while this event lives.
const unsigned char* CEventSysEx::GetSysEx(int* length) const {
  if (length) {
    *length = m_length;
  }
  return m_data.get();
}

}  // namespace MIDI
}  // namespace Ivra
