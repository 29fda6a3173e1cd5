// Which drum answers behind the built-in device: the process's own, or one
// that a test puts in its place.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "support/ConsoleEventLoop.h"
#include "support/SendThrough.h"
#include "support/emulator/OwnBuiltinDrum.h"
#include "support/quor/RecordingCtrl.h"

namespace {

using namespace std::chrono_literals;

// Opens the built-in device both ways, asks for the version and waits for the
// reply; false when none came.
bool AskTheBuiltinDevice() {
  Ivra::Port::CPortMIDI port;
  TamvexTest::CRecordingCtrl ctrl(port);
  Ivra::MIDI::CStream stream(
      Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, 8, 2048),
      &port, 1);
  port.SetOutStream(stream);
  Quor::Protocol::Ctrl::CQryVersionSpec query(ctrl);
  query.SetValue(0);
  const bool answered = TamvexTest::SendThrough(query) > 0 &&
                        TamvexTest::RunEventLoopUntil([&] { return ctrl.m_calls > 0; }, 3s);
  port.ClearOutStream();
  return answered;
}

TEST(BuiltinDevice, ATestsOwnDrumAnswersInPlaceOfTheProcesssOne) {
  ASSERT_TRUE(Emulator::InstallBuiltinDevice());
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  Emulator::CDrum& process = Emulator::GetBuiltinDrum();
  process.Configure(Emulator::SSettings());
  process.ResetRequestCount();
  {
    TamvexTest::COwnBuiltinDrum own;
    ASSERT_TRUE(AskTheBuiltinDevice());
    EXPECT_EQ(1u, own.Drum().GetRequestCount());
    EXPECT_EQ(0u, process.GetRequestCount());
  }
  ASSERT_TRUE(AskTheBuiltinDevice());
  EXPECT_EQ(1u, process.GetRequestCount());
  EXPECT_EQ(0, Ivra::MIDI::MIDIGetClientCount());
}

}  // namespace
