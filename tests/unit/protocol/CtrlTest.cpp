#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "emulator/Drum.h"
#include "protocol/Ctrl.h"
#include "support/ConsoleEventLoop.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/protocol/RecordingPortMIDI.h"
#include "support/protocol/ReplyTimeout.h"
#include "support/quor/Frames.h"

namespace {

using Clock = std::chrono::steady_clock;
using Protocol::CCtrl;
using Protocol::ICtrl;
using std::chrono::milliseconds;
using TamvexTest::Bytes;
using TamvexTest::MIDIFrame;
using TamvexTest::RunEventLoopFor;
using TamvexTest::RunEventLoopUntil;

class CRecordingSink : public ICtrl {
public:
  void Ctrl_OnDone(EResult result) override {
    m_results.push_back(result);
    m_times.push_back(Clock::now());
  }
  std::vector<EResult> m_results;
  std::vector<Clock::time_point> m_times;
};

const Bytes kQryVersionSpec = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x06, 0x00, 0x08, 0xF7};
const Bytes kQryProtocol = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x02, 0x4F, 0xF7};
// Result 0, version 0x0123, build 0x0456.
const Bytes kRpyVersionSpec = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x07, 0x00,
                               0x00, 0x48, 0x60, 0x02, 0x15, 0x40, 0x24, 0xF7};
// Protocol 7 in version 0, protocol 8 in version 3.
const Bytes kRpyProtocol = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x03,
                            0x02, 0x07, 0x00, 0x08, 0x03, 0x12, 0xF7};

Bytes RpyProtocol(const Bytes& entries) {
  Bytes payload = {static_cast<unsigned char>(entries.size() / 2)};
  payload.insert(payload.end(), entries.begin(), entries.end());
  return MIDIFrame(7, 0, 3, payload);
}

// The client on a port that keeps what is sent and takes replies by hand.
class CtrlOnRecordingPort : public ::testing::Test {
protected:
  TamvexTest::CReplyTimeout m_timeout{400};
  TamvexTest::CRecordingPortMIDI m_port;
  CRecordingSink m_sink;
  CCtrl m_ctrl{m_port, m_sink};
};

TEST_F(CtrlOnRecordingPort, HandshakeAsksForTheVersionThenTheProtocolsAndKeepsTheAnswers) {
  EXPECT_TRUE(m_port.IsProtocolHandlerRegistered(&m_ctrl));
  EXPECT_EQ(m_ctrl.GetVersion(), -1);
  EXPECT_EQ(m_ctrl.GetBuild(), -1);
  EXPECT_FALSE(m_ctrl.ProgDump_IsSupported());
  EXPECT_EQ(m_ctrl.ProgDump_GetVersion(), -1);

  m_ctrl.HandshakeAsync();
  ASSERT_EQ(m_port.m_sent, std::vector<Bytes>{kQryVersionSpec});
  EXPECT_TRUE(m_ctrl.IsRunning());
  EXPECT_EQ(m_port.Receive(kRpyVersionSpec), 0);
  ASSERT_EQ(m_port.m_sent, (std::vector<Bytes>{kQryVersionSpec, kQryProtocol}));
  EXPECT_TRUE(m_sink.m_results.empty());
  EXPECT_EQ(m_port.Receive(kRpyProtocol), 0);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
  EXPECT_FALSE(m_ctrl.IsRunning());
  EXPECT_EQ(m_ctrl.GetVersion(), 0x0123);
  EXPECT_EQ(m_ctrl.GetBuild(), 0x0456);
  EXPECT_TRUE(m_ctrl.ProgDump_IsSupported());
  EXPECT_EQ(m_ctrl.ProgDump_GetVersion(), 3);

  // Nothing more happens once the handshake is done.
  RunEventLoopFor(milliseconds(600));
  EXPECT_EQ(m_sink.m_results.size(), 1u);
  EXPECT_EQ(m_port.m_sent.size(), 2u);
}

TEST_F(CtrlOnRecordingPort, WhateverTheDrumReportsTheHandshakeSucceeds) {
  struct SCase {
    const char* name;
    Bytes versionReply;
    Bytes protocolReply;
    int32_t version;
    int32_t build;
    bool supported;
    int32_t progDumpVersion;
  };
  const SCase cases[] = {
      {"no version known", MIDIFrame(7, 0, 7, {0x03, 0x00, 0x48, 0x60, 0x02, 0x15, 0x40}),
       kRpyProtocol, 0xFFFF, 0xFFFF, true, 3},
      {"program dump in version 2", kRpyVersionSpec, RpyProtocol({0x07, 0x00, 0x08, 0x02}), 0x0123,
       0x0456, true, 2},
      {"program dump in version 4", kRpyVersionSpec, RpyProtocol({0x08, 0x04}), 0x0123, 0x0456,
       true, 4},
      {"no program dump", kRpyVersionSpec, RpyProtocol({0x07, 0x00}), 0x0123, 0x0456, false, 0},
      {"no protocols", kRpyVersionSpec, RpyProtocol({}), 0x0123, 0x0456, false, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_sink.m_results.clear();
    m_ctrl.HandshakeAsync();
    m_port.Receive(c.versionReply);
    m_port.Receive(c.protocolReply);
    ASSERT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
    EXPECT_EQ(m_ctrl.GetVersion(), c.version);
    EXPECT_EQ(m_ctrl.GetBuild(), c.build);
    EXPECT_EQ(m_ctrl.ProgDump_IsSupported(), c.supported);
    if (c.supported) {
      EXPECT_EQ(m_ctrl.ProgDump_GetVersion(), c.progDumpVersion);
    }
  }
}

TEST_F(CtrlOnRecordingPort, AReplyThatDoesNotFitTheStepIsAnErrorAndEndsTheWait) {
  m_ctrl.HandshakeAsync();
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Error});
  EXPECT_FALSE(m_ctrl.IsRunning());
  EXPECT_FALSE(m_ctrl.ProgDump_IsSupported());
  // The timer was stopped: no NoReply follows for that query.
  RunEventLoopFor(milliseconds(700));
  EXPECT_EQ(m_sink.m_results.size(), 1u);

  // A version reply while the protocol list is awaited.
  m_sink.m_results.clear();
  m_ctrl.HandshakeAsync();
  m_port.Receive(kRpyVersionSpec);
  m_port.Receive(kRpyVersionSpec);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Error});
  // The step stayed: the awaited reply still completes the handshake.
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results, (std::vector<ICtrl::EResult>{ICtrl::Error, ICtrl::Success}));

  // After a finished handshake any handshake reply is out of step.
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results.back(), ICtrl::Error);
}

TEST_F(CtrlOnRecordingPort, ALateVersionReplyAfterTheTimeoutGoesOnWithTheProtocolQuery) {
  m_ctrl.HandshakeAsync();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_results.empty(); }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});
  RunEventLoopFor(milliseconds(600));
  EXPECT_EQ(m_sink.m_results.size(), 1u);

  m_port.Receive(kRpyVersionSpec);
  ASSERT_EQ(m_port.m_sent.size(), 2u);
  EXPECT_EQ(m_port.m_sent[1], kQryProtocol);
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results, (std::vector<ICtrl::EResult>{ICtrl::NoReply, ICtrl::Success}));
}

TEST_F(CtrlOnRecordingPort, AReplyLateInTheReplyTimePreventsTheTimeout) {
  const TamvexTest::CReplyTimeout timeout(1500);
  m_ctrl.HandshakeAsync();
  // Time passes with the event loop standing still, as when the reply is
  // handled before the due timer is: however late the machine lets this
  // test go on, the reply is what ends the wait.
  std::this_thread::sleep_for(milliseconds(1000));
  m_port.Receive(kRpyVersionSpec);
  ASSERT_TRUE(m_sink.m_results.empty());
  std::this_thread::sleep_for(milliseconds(1000));
  m_port.Receive(kRpyProtocol);
  RunEventLoopFor(milliseconds(1700));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
}

TEST_F(CtrlOnRecordingPort, HandshakeStartsOverWhenAskedAgain) {
  m_ctrl.HandshakeAsync();
  m_port.Receive(kRpyVersionSpec);
  m_ctrl.HandshakeAsync();
  EXPECT_EQ(m_port.m_sent.back(), kQryVersionSpec);
  // The protocol list is no answer to the version query now.
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Error});
}

TEST(CtrlRegistration, TheClientIsTheControlProtocolWhileItLives) {
  TamvexTest::CRecordingPortMIDI port;
  CRecordingSink sink;
  {
    CCtrl ctrl(port, sink);
    EXPECT_TRUE(port.IsProtocolRegistered(Quor::Port::kProtocolID_Ctrl));
  }
  EXPECT_FALSE(port.IsProtocolRegistered(Quor::Port::kProtocolID_Ctrl));
  // A reply for nobody is dropped.
  EXPECT_EQ(port.Receive(kRpyProtocol), 0);
  EXPECT_TRUE(sink.m_results.empty());
}

TEST(CtrlResult, Texts) {
  EXPECT_EQ(CCtrl::GetResultString(ICtrl::Success), "Success");
  EXPECT_EQ(CCtrl::GetResultString(ICtrl::NoReply), "No reply");
  EXPECT_EQ(CCtrl::GetResultString(ICtrl::Error), "Unknown error");
  EXPECT_EQ(CCtrl::GetResultString(static_cast<ICtrl::EResult>(7)), "Unknown error");
}

// The real reply time-out, on a port with no MIDI output at all.
TEST(CtrlTimeout, WithTheOutputClosedNoReplyComesOnceAfterFiveSeconds) {
  Ivra::Port::CPortMIDI port;
  CRecordingSink sink;
  CCtrl ctrl(port, sink);
  const auto start = Clock::now();
  ctrl.HandshakeAsync();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !sink.m_results.empty(); }, milliseconds(15000)));
  EXPECT_EQ(sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});
  EXPECT_GE(sink.m_times[0] - start, milliseconds(5000));
  RunEventLoopFor(milliseconds(500));
  EXPECT_EQ(sink.m_results.size(), 1u);
}

// Through the whole MIDI path to the emulated drum and back.
class CtrlOnBuiltinDrum : public ::testing::Test {
protected:
  void Handshake() {
    m_ctrl.HandshakeAsync();
    ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_results.empty(); }, milliseconds(5000)));
  }

  TamvexTest::CReplyTimeout m_timeout{500};
  TamvexTest::CBuiltinConnection m_connection;
  CRecordingSink m_sink;
  CCtrl m_ctrl{m_connection.Port(), m_sink};
};

TEST_F(CtrlOnBuiltinDrum, TheDrumIsFit) {
  Handshake();
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
  EXPECT_EQ(m_ctrl.GetVersion(), 0x0123);
  EXPECT_EQ(m_ctrl.GetBuild(), 0x0456);
  EXPECT_TRUE(m_ctrl.ProgDump_IsSupported());
  EXPECT_EQ(m_ctrl.ProgDump_GetVersion(), 3);
}

TEST_F(CtrlOnBuiltinDrum, ADrumWithoutTheProgramDumpOrWithoutAVersion) {
  Emulator::SSettings settings;
  settings.progDumpVersion = Emulator::SSettings::kNoProgDump;
  settings.versionResult = 3;
  m_connection.Drum().Configure(settings);
  Handshake();
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
  EXPECT_FALSE(m_ctrl.ProgDump_IsSupported());
  EXPECT_EQ(m_ctrl.GetVersion(), 0xFFFF);
  EXPECT_EQ(m_ctrl.GetBuild(), 0xFFFF);
}

TEST_F(CtrlOnBuiltinDrum, ASilentDrumOrAnUnexpectedAnswer) {
  Emulator::SSettings settings;
  settings.silence = Emulator::SSettings::ESilence::kAll;
  m_connection.Drum().Configure(settings);
  Handshake();
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});

  m_sink.m_results.clear();
  settings = Emulator::SSettings();
  settings.fault = Emulator::SSettings::EFault::kUnexpected;
  settings.faultAt = m_connection.Drum().GetRequestCount() + 1;
  m_connection.Drum().Configure(settings);
  Handshake();
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Error});
}

}  // namespace
