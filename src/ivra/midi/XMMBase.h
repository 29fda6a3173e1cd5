#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Ivra {
namespace MIDI {

// Thrown by a device constructor (T is CMIDIIn or CMIDIOut) when the MIDI
// service refuses a step of opening it.
template <typename T>
class XMMBase {
public:
  explicit XMMBase(int32_t status) : m_status(status) {}

  int32_t GetStatus() const { return m_status; }
  void GetErrorText(std::string& text) const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "OSStatus: %d", static_cast<int>(m_status));
    text = buffer;
  }

private:
  int32_t m_status;
};

}  // namespace MIDI
}  // namespace Ivra
