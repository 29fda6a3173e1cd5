#pragma once

#include <cstdint>

#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"
#include "quor/protocol/ctrl/CtrlBase.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

// Answers the version query with the drum's version record, which the
// manager carries but does not interpret. In MIDI form the bytes travel AND
// 0x7F and the 16-bit and 32-bit values in 7-bit-safe form.
class CRpyVersion : public Port::CMsgBase {
public:
  static constexpr unsigned kID = 1;

  explicit CRpyVersion(CCtrlBase& protocol);

  [[nodiscard]] uint32_t Write(CBitStreamO* stream) const override;
  [[nodiscard]] uint32_t Read(const CBitStreamI& stream) override;

  void SetMajor(uint8_t value) { m_major = value; }
  uint8_t GetMajor() const { return m_major; }
  void SetMinor(uint8_t value) { m_minor = value; }
  uint8_t GetMinor() const { return m_minor; }
  void SetBuild(uint16_t value) { m_build = value; }
  uint16_t GetBuild() const { return m_build; }
  void SetDeviceType(uint32_t value) { m_deviceType = value; }
  uint32_t GetDeviceType() const { return m_deviceType; }
  void SetDeviceVariant(uint32_t value) { m_deviceVariant = value; }
  uint32_t GetDeviceVariant() const { return m_deviceVariant; }
  void SetHardware(uint16_t value) { m_hardware = value; }
  uint16_t GetHardware() const { return m_hardware; }
  void SetLoader(uint16_t value) { m_loader = value; }
  uint16_t GetLoader() const { return m_loader; }
  void SetSerial(uint32_t value) { m_serial = value; }
  uint32_t GetSerial() const { return m_serial; }

private:
  uint8_t m_major = 0;
  uint8_t m_minor = 0;
  uint16_t m_build = 0;
  uint32_t m_deviceType = 0;     // an enumeration on the drum's side
  uint32_t m_deviceVariant = 0;  // an enumeration on the drum's side
  uint16_t m_hardware = 0;
  uint16_t m_loader = 0;
  uint32_t m_serial = 0;
};

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
