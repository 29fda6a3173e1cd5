#pragma once

#include <vector>

#include "ivra/port/PortMIDI.h"
#include "support/quor/TestPort.h"

namespace TamvexTest {

// The port adapter without a MIDI stream: every frame sent is kept, and
// frames given to Receive go through the framework's checks and dispatch as
// if they had come in on the MIDI input.
class CRecordingPortMIDI : public Ivra::Port::CPortMIDI {
public:
  int SendAsync(Quor::Port::CProtocolBase*, const Quor::CBitStreamO& stream) override {
    const unsigned char* bytes = stream.GetBuffer();
    m_sent.emplace_back(bytes, bytes + stream.GetPos() / 8);
    return static_cast<int>(m_sent.size());
  }

  int Receive(const Bytes& frame) {
    return HandleData(frame.data(), static_cast<int>(frame.size()));
  }

  std::vector<Bytes> m_sent;
};

}  // namespace TamvexTest
