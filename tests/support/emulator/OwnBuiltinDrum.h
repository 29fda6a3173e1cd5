#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "emulator/BuiltinBackend.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/midi/MIDIBackend.h"

namespace TamvexTest {

// A drum of the test's own behind the built-in device "Tamvex Emulator", in
// place of the process's one while this lives; then the process's one again.
// Made and destroyed while no MIDI client is alive (the service refuses the
// change otherwise, and the test fails). Link tamvex_emulator.
class COwnBuiltinDrum {
public:
  COwnBuiltinDrum() : m_backend(std::make_shared<Emulator::CBuiltinBackend>()) {
    EXPECT_TRUE(Ivra::MIDI::Service::SetBuiltinBackend(m_backend));
  }
  ~COwnBuiltinDrum() { EXPECT_TRUE(Emulator::InstallBuiltinDevice()); }
  COwnBuiltinDrum(const COwnBuiltinDrum&) = delete;
  COwnBuiltinDrum& operator=(const COwnBuiltinDrum&) = delete;

  Emulator::CDrum& Drum() { return m_backend->GetDrum(); }

private:
  std::shared_ptr<Emulator::CBuiltinBackend> m_backend;
};

}  // namespace TamvexTest
