#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"

namespace TamvexTest {

// The port adapter on a stream to the built-in drum, as the MIDI handler of
// the application sets it up. The drum starts with its default settings and
// the demonstration content, and gets its default settings back at the end.
// Link ivra and tamvex_emulator.
class CBuiltinConnection {
public:
  CBuiltinConnection() : m_drum(Emulator::GetBuiltinDrum()) {
    EXPECT_TRUE(Emulator::InstallBuiltinDevice());
    EXPECT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    m_drum.Configure(Emulator::SSettings());
    Emulator::CMemory demo;
    demo.LoadDemoContent();
    m_drum.SetMemory(demo);
    m_drum.ResetRequestCount();
    Open();
  }
  ~CBuiltinConnection() {
    Close();
    m_drum.Configure(Emulator::SSettings());
  }
  CBuiltinConnection(const CBuiltinConnection&) = delete;
  CBuiltinConnection& operator=(const CBuiltinConnection&) = delete;

  void Open() {
    Close();
    m_stream = std::make_unique<Ivra::MIDI::CStream>(
        Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, 8,
                                2048),
        &m_port, -1);
    EXPECT_TRUE(m_stream->IsOpen());
    m_port.SetOutStream(*m_stream);
  }
  // The MIDI output and input closed: sends return -1 and nothing arrives.
  void Close() {
    m_port.ClearOutStream();
    m_stream.reset();
  }

  Ivra::Port::CPortMIDI& Port() { return m_port; }
  Emulator::CDrum& Drum() { return m_drum; }

private:
  Ivra::Port::CPortMIDI m_port;
  std::unique_ptr<Ivra::MIDI::CStream> m_stream;
  Emulator::CDrum& m_drum;
};

}  // namespace TamvexTest
