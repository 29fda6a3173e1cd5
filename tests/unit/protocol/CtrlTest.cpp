#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "emulator/Drum.h"
#include "protocol/Ctrl.h"
#include "protocol/ProgDump.h"
#include "support/ConsoleEventLoop.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/protocol/RecordingPortMIDI.h"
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

class CProgDumpSink : public Protocol::ProgDump::IProgDump {
public:
  void ProgDump_OnData(Protocol::ProgDump::EResult, const SData&) override { ++m_reports; }
  void ProgDump_OnDone(Protocol::ProgDump::EResult) override { ++m_reports; }
  int m_reports = 0;
};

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
  TamvexTest::CRecordingPortMIDI m_port;
  CRecordingSink m_sink;
  // Each query waits this long instead of five seconds.
  CCtrl m_ctrl{m_port, m_sink, 400};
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
  // The timer was stopped: no NoReply follows for that query, nor does the
  // query go again.
  RunEventLoopFor(milliseconds(700));
  EXPECT_EQ(m_sink.m_results.size(), 1u);
  EXPECT_EQ(m_port.m_sent.size(), 1u);
}

// The drum, a merger or a query that went again can bring a reply twice; the
// copy that comes when its step is over must not end the handshake.
TEST_F(CtrlOnRecordingPort, ADuplicateOrLateReplyOfAnEarlierStepIsIgnored) {
  m_ctrl.HandshakeAsync();
  m_port.Receive(kRpyVersionSpec);
  m_port.Receive(kRpyVersionSpec);
  EXPECT_TRUE(m_sink.m_results.empty());
  EXPECT_TRUE(m_ctrl.IsRunning());
  // The protocol query went once.
  EXPECT_EQ(m_port.m_sent, (std::vector<Bytes>{kQryVersionSpec, kQryProtocol}));
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});

  // Both replies once more after the handshake.
  m_port.Receive(kRpyProtocol);
  m_port.Receive(kRpyVersionSpec);
  RunEventLoopFor(milliseconds(600));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
  EXPECT_EQ(m_port.m_sent.size(), 2u);
  EXPECT_EQ(m_ctrl.GetRepeatCount(), 0u);
}

// A frame of the drum's maker that arrived damaged was most likely the reply:
// the query goes again at once, the same frame, and the handshake goes on.
TEST_F(CtrlOnRecordingPort, ADamagedReplyMakesTheQueryGoAgainAtOnce) {
  Bytes badCheck = kRpyVersionSpec;
  badCheck.at(badCheck.size() - 2) ^= 0x01;
  Bytes byteLost = kRpyVersionSpec;
  byteLost.erase(byteLost.begin() + 9);
  struct SCase {
    const char* name;
    Bytes damaged;
  };
  const SCase cases[] = {
      {"wrong check byte", badCheck},
      {"a byte lost", byteLost},
      {"cut short", {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0xF7}},
      {"right check byte, payload too short", MIDIFrame(7, 0, 7, {0x00, 0x00})},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_port.m_sent.clear();
    m_sink.m_results.clear();
    m_ctrl.HandshakeAsync();
    m_port.Receive(c.damaged);
    EXPECT_EQ(m_port.m_sent, (std::vector<Bytes>{kQryVersionSpec, kQryVersionSpec}));
    EXPECT_TRUE(m_sink.m_results.empty());
    EXPECT_TRUE(m_ctrl.IsRunning());
    m_port.Receive(kRpyVersionSpec);
    m_port.Receive(kRpyProtocol);
    EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
    EXPECT_EQ(m_ctrl.GetRepeatCount(), 1u);
  }
}

TEST_F(CtrlOnRecordingPort, ADamagedFrameOfAnotherMakerOrWithNothingPendingSendsNothing) {
  Bytes otherMaker = kRpyVersionSpec;
  otherMaker[1] = 0x41;
  otherMaker.at(otherMaker.size() - 2) ^= 0x01;
  Bytes badCheck = kRpyProtocol;
  badCheck.at(badCheck.size() - 2) ^= 0x01;
  m_ctrl.HandshakeAsync();
  m_port.Receive(otherMaker);
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  m_port.Receive(kRpyVersionSpec);
  m_port.Receive(kRpyProtocol);
  // The handshake is over.
  m_port.Receive(badCheck);
  EXPECT_EQ(m_port.m_sent.size(), 2u);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
}

// One query goes at most three times; after the last a damaged reply leaves
// it to its time-out, and a drum that answered nothing yet is not waited for
// again.
TEST_F(CtrlOnRecordingPort, AQueryGoesAtMostThreeTimes) {
  Bytes badCheck = kRpyVersionSpec;
  badCheck.at(badCheck.size() - 2) ^= 0x01;
  m_ctrl.HandshakeAsync();
  for (int i = 0; i < 3; ++i) {
    m_port.Receive(badCheck);
  }
  EXPECT_EQ(m_port.m_sent, std::vector<Bytes>(3, kQryVersionSpec));
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_results.empty(); }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});
  EXPECT_EQ(m_port.m_sent.size(), 3u);
  EXPECT_EQ(m_ctrl.GetRepeatCount(), 2u);
}

// A query that gets no answer in time goes again only when the drum has
// answered one before it in this handshake: a drum that is not there fails
// after one time-out, as ever.
TEST_F(CtrlOnRecordingPort, AnUnansweredQueryGoesAgainOnlyAfterTheDrumAnsweredTheOneBefore) {
  m_ctrl.HandshakeAsync();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_results.empty(); }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_ctrl.GetRepeatCount(), 0u);

  // A new handshake is a new run; the version reply comes, the protocol list
  // never does.
  m_port.m_sent.clear();
  m_sink.m_results.clear();
  m_sink.m_times.clear();
  m_ctrl.HandshakeAsync();
  const auto asked = Clock::now();
  m_port.Receive(kRpyVersionSpec);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_results.empty(); }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});
  EXPECT_GE(m_sink.m_times[0] - asked, milliseconds(3 * 400));
  EXPECT_EQ(m_port.m_sent,
            (std::vector<Bytes>{kQryVersionSpec, kQryProtocol, kQryProtocol, kQryProtocol}));
  EXPECT_EQ(m_ctrl.GetRepeatCount(), 2u);

  // Once more, and this time the answer to the first protocol query is only
  // late: it ends the handshake, and the answer to the query that went again
  // is a duplicate.
  m_port.m_sent.clear();
  m_sink.m_results.clear();
  m_ctrl.HandshakeAsync();
  m_port.Receive(kRpyVersionSpec);
  ASSERT_TRUE(RunEventLoopUntil([&] { return m_port.m_sent.size() == 3; }, milliseconds(5000)));
  m_port.Receive(kRpyProtocol);
  m_port.Receive(kRpyProtocol);
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
  EXPECT_FALSE(m_ctrl.IsRunning());
  EXPECT_EQ(m_ctrl.GetRepeatCount(), 1u);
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

TEST(CtrlReplyTime, AReplyLateInTheReplyTimePreventsTheTimeout) {
  TamvexTest::CRecordingPortMIDI port;
  CRecordingSink sink;
  CCtrl ctrl(port, sink, 1500);
  ctrl.HandshakeAsync();
  // Time passes with the event loop standing still, as when the reply is
  // handled before the due timer is: however late the machine lets this
  // test go on, the reply is what ends the wait.
  std::this_thread::sleep_for(milliseconds(1000));
  port.Receive(kRpyVersionSpec);
  ASSERT_TRUE(sink.m_results.empty());
  std::this_thread::sleep_for(milliseconds(1000));
  port.Receive(kRpyProtocol);
  RunEventLoopFor(milliseconds(1700));
  EXPECT_EQ(sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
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

  TamvexTest::CBuiltinConnection m_connection;
  CRecordingSink m_sink;
  CCtrl m_ctrl{m_connection.Port(), m_sink, 500};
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

// The drum sends the version reply twice: the copy comes while the protocol
// list is awaited. Then the protocol list twice: the copy comes after the
// handshake, before the answer to a program request that follows it.
TEST_F(CtrlOnBuiltinDrum, ADrumThatSendsItsRepliesTwice) {
  Emulator::SSettings settings;
  settings.fault = Emulator::SSettings::EFault::kDuplicate;
  settings.faultAt = 1;
  settings.faultCount = 2;
  m_connection.Drum().Configure(settings);
  Handshake();
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});

  CProgDumpSink dumpSink;
  Protocol::ProgDump::CProgDump dump(m_connection.Port(), dumpSink);
  ASSERT_EQ(dump.ProgramUploadAsync(0, 0), Protocol::ProgDump::Success);
  ASSERT_TRUE(RunEventLoopUntil([&] { return dumpSink.m_reports > 0; }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
  EXPECT_EQ(m_connection.Drum().GetRequestCount(), 3u);
}

TEST_F(CtrlOnBuiltinDrum, ADamagedReplyOrALostOneAfterTheFirst) {
  for (const auto fault :
       {Emulator::SSettings::EFault::kBadCheck, Emulator::SSettings::EFault::kNoReply}) {
    for (unsigned at : {1u, 2u}) {
      const bool damaged = fault == Emulator::SSettings::EFault::kBadCheck;
      SCOPED_TRACE(std::string(damaged ? "damaged" : "lost") + " reply " + std::to_string(at));
      m_sink.m_results.clear();
      Emulator::SSettings settings;
      settings.fault = fault;
      settings.faultAt = m_connection.Drum().GetRequestCount() + at;
      m_connection.Drum().Configure(settings);
      Handshake();
      if (!damaged && at == 1) {
        // Nothing answered before it: the drum may not be there at all.
        EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::NoReply});
        EXPECT_EQ(m_ctrl.GetRepeatCount(), 0u);
        continue;
      }
      EXPECT_EQ(m_sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
      EXPECT_EQ(m_ctrl.GetRepeatCount(), 1u);
      EXPECT_TRUE(m_ctrl.ProgDump_IsSupported());
    }
  }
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
