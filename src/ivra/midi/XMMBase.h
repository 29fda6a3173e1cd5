#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace Ivra {
namespace MIDI {

// Thrown by a device constructor (T is CMIDIIn or CMIDIOut) when the MIDI
// service refuses a step of opening it.
template <typename T>
class XMMBase {
public:
  explicit XMMBase(int32_t status, std::string detail = std::string())
      : m_status(status), m_detail(std::move(detail)) {}

  int32_t GetStatus() const { return m_status; }
  // The transport's own words on the failure; may be empty.
  const std::string& GetDetail() const { return m_detail; }
  void GetErrorText(std::string& text) const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "OSStatus: %d", static_cast<int>(m_status));
    text = buffer;
  }

private:
  int32_t m_status;
  std::string m_detail;
};

}  // namespace MIDI
}  // namespace Ivra
