#pragma once

// Ports for tests, fuzz targets and benchmarks: the framework's MIDI and USB
// framings with a transport that only records what is sent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quor/BitStream.h"
#include "quor/CRC.h"
#include "quor/port/PortMIDIBase.h"
#include "quor/port/PortUSBBase.h"
#include "quor/port/ProtocolBase.h"

namespace TamvexTest {

using Bytes = std::vector<unsigned char>;

template <typename TBase>
class CTestPort : public TBase {
public:
  struct SSent {
    Quor::Port::CProtocolBase* m_protocol;
    Bytes m_frame;
  };

  using TBase::TBase;

  void Send(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) override {
    Record(protocol, stream);
  }
  int SendAsync(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) override {
    Record(protocol, stream);
    return ++m_lastTransaction;
  }
  void Reply(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) override {
    Record(protocol, stream);
  }
  int ReplyAsync(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) override {
    Record(protocol, stream);
    return -1;
  }
  void ReplyVoid() override {}
  std::string GetNativeErrorString(const Quor::Port::SResult& result) override {
    return result.m_code == 0 ? "OK" : "Native " + std::to_string(result.m_code);
  }

  // One received frame, exactly these bytes.
  int Receive(const unsigned char* bytes, size_t size) {
    const Quor::CBitStreamI stream(bytes, static_cast<uint32_t>(size * 8));
    return this->OnReceive(stream);
  }
  int Receive(const Bytes& frame) { return Receive(frame.data(), frame.size()); }

  std::vector<SSent> m_sent;
  int m_lastTransaction = 0;

private:
  void Record(Quor::Port::CProtocolBase* protocol, const Quor::CBitStreamO& stream) {
    const unsigned char* bytes = stream.GetBuffer();
    m_sent.push_back({protocol, Bytes(bytes, bytes + stream.GetPos() / 8)});
  }
};

class CTestPortMIDI : public CTestPort<Quor::Port::CPortMIDIBase> {
public:
  CTestPortMIDI() : CTestPort(0x7F) {}
};

using CTestPortUSB = CTestPort<Quor::Port::CPortUSBBase>;

// Replaces the check byte of a MIDI frame by the right one, for frames edited
// on purpose.
inline Bytes WithCheckByte(Bytes frame) {
  if (frame.size() >= 2) {
    const uint16_t crc = Quor::CRC::Get16(frame.data(), frame.size() - 2, 0xFFFF);
    frame[frame.size() - 2] = Quor::Port::CPortMIDIBase::CheckByte(crc);
  }
  return frame;
}

}  // namespace TamvexTest
