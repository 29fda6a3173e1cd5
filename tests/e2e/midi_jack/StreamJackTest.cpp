#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>

#include "emulator/BuiltinDevice.h"
#include "ivra/midi/EventMsg.h"
#include "ivra/midi/EventSysEx.h"
#include "ivra/midi/EventSysExDone.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/Stream.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackPeer.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using Ivra::MIDI::CStream;
using Ivra::MIDI::CStreamSpec;

// Copies each MIDI event into plain vectors that the tests compare. Short messages are stored as
// three bytes whatever their status, so a two-byte message would show its second data value too.
class CEventRecorder : public wxEvtHandler {
public:
  CEventRecorder() {
    Bind(Ivra::MIDI::wxEVT_MIDI, [this](Ivra::MIDI::CEventMsg& event) {
      shortMessages.push_back({static_cast<unsigned char>(event.GetStatus()),
                               static_cast<unsigned char>(event.GetData1()),
                               static_cast<unsigned char>(event.GetData2())});
    });
    Bind(Ivra::MIDI::wxEVT_SYSEX, [this](Ivra::MIDI::CEventSysEx& event) {
      int length = 0;
      const unsigned char* bytes = event.GetSysEx(&length);
      // The bytes are copied because the pointer comes from the event, which does not outlive its
      // handling.
      sysEx.emplace_back(bytes, bytes + length);
    });
    Bind(Ivra::MIDI::wxEVT_SYSEX_DONE,
         [this](Ivra::MIDI::CEventSysExDone& event) { done.push_back(event.GetTransactionID()); });
  }

  std::vector<Bytes> shortMessages;
  std::vector<Bytes> sysEx;
  std::vector<int> done;
};

class CJackStream : public testing::Test {
protected:
  // The order matters: the built-in device and the JACK API are in place before the peer and
  // stream exist, and the peer comes before the stream because its names open it. The names are
  // crossed: the peer's output is the stream's input and the other way round.
  void SetUp() override {
    TAMVEX_REQUIRE_JACK();
    // The built-in device as the programs have it, beside the JACK ports.
    ASSERT_TRUE(Emulator::InstallBuiltinDevice());
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
    ASSERT_EQ(Ivra::MIDI::EMIDIApi::kJack, Ivra::MIDI::GetActiveMIDIApi());
    m_peer =
        std::make_unique<TamvexTest::CJackPeer>(TamvexTest::CDrumProcess::UniqueName("tvx-peer"));
    ASSERT_TRUE(m_peer->IsOk());
    m_stream = std::make_unique<CStream>(
        CStreamSpec(m_peer->OutName().c_str(), m_peer->InName().c_str(), 8, 2048), &m_recorder, 9);
    ASSERT_TRUE(m_stream->IsOpen());
  }
  // The stream closes first, while the peer's ports it is connected to still exist.
  void TearDown() override {
    m_stream.reset();
    m_peer.reset();
  }

  // Runs an exchange again when an xrun came with its failure: the server
  // drops the MIDI of clients that were late.
  template <typename TAttempt>
  void Exchange(TAttempt attempt) {
    // A failure here does not end the test, so the comparisons that follow still run and show what
    // did arrive.
    EXPECT_TRUE(m_watch.Retry(attempt)) << m_watch.History();
  }

  TamvexTest::CJackWatch m_watch;
  // Declared before the stream, which sends its events here, so it is destroyed after it.
  CEventRecorder m_recorder;
  std::unique_ptr<TamvexTest::CJackPeer> m_peer;
  std::unique_ptr<CStream> m_stream;
};

TEST_F(CJackStream, ShortMessagesLeaveWithTheirLengths) {
  // Program change (0xC) and channel pressure (0xD) carry one data byte, so the third argument of
  // SendMsg(0xC3, 10, 0) must not go out. Pitch bend is sent as value + 8192 in two 7-bit halves,
  // low first: 0 becomes 0x2000, hence 00 40; -8192 becomes 00 00; 8191 becomes 0x3FFF, hence 7F
  // 7F. Channels count from 0, so 15 gives 0x8F.
  const std::vector<Bytes> expected = {
      {0xC3, 0x0A}, {0xE0, 0x00, 0x40}, {0xE0, 0x00, 0x00}, {0xE0, 0x7F, 0x7F},
      {0xC1, 0x05}, {0xD2, 0x33},       {0xB3, 0x40, 0x7F}, {0x8F, 0x3C, 0x00},
  };
  std::vector<Bytes> got;
  Exchange([&] {
    m_peer->Clear();
    m_stream->SendMsg(0xC3, 10, 0);
    m_stream->Send_PitchBend(0, 0);
    m_stream->Send_PitchBend(0, -8192);
    m_stream->Send_PitchBend(0, 8191);
    // If the channel were merely masked to four bits, this would arrive as 90 3C 64 and break the
    // comparison.
    m_stream->Send_NoteOn(16, 60, 100);  // no such channel: nothing
    m_stream->Send_Program(1, 5);
    m_stream->Send_MonoPress(2, 0x33);
    m_stream->Send_Sustain(3, 127);
    m_stream->Send_NoteOff(15, 60, 0);
    got = m_peer->WaitFor(expected.size());
    return got.size() >= expected.size();
  });
  EXPECT_EQ(expected, got);
}

TEST_F(CJackStream, SystemExclusiveTravelsWholeBothWays) {
  Bytes big(300);
  for (size_t i = 0; i < big.size(); ++i) {
    // The mask keeps data bytes below 0x80, as SysEx requires: index 130 gives 2. The first and
    // last bytes are then overwritten with the start and end marks.
    big[i] = static_cast<unsigned char>(i & 0x7F);
  }
  big.front() = 0xF0;
  big.back() = 0xF7;
  std::vector<Bytes> got;
  std::vector<int> ids;
  Exchange([&] {
    m_peer->Clear();
    // The identifiers are kept across attempts, unlike the peer's messages: a repeated send
    // completes as well, so the list must hold both.
    ids.push_back(m_stream->SendSysExAsync(
        Ivra::MIDI::CSysEx(big.data(), static_cast<unsigned>(big.size())), nullptr));
    got = m_peer->WaitFor(1);
    return !got.empty();
  });
  EXPECT_EQ(std::vector<Bytes>{big}, got);
  // Every send completes once, in order, with its identifier (also one
  // whose bytes the server dropped).
  ASSERT_TRUE(
      TamvexTest::RunEventLoopUntil([&] { return m_recorder.done.size() >= ids.size(); }, 5s));
  EXPECT_EQ(ids, m_recorder.done);

  const Bytes reply = {0xF0, 0x7D, 0x7F, 0x7F, 0x07, 0x00, 0x03, 0x01, 0x07, 0x00, 0x00, 0xF7};
  Exchange([&] {
    // Both lists are emptied so that a message left from a failed attempt is not counted twice in
    // the exact comparisons below.
    m_recorder.sysEx.clear();
    m_recorder.shortMessages.clear();
    m_peer->Send({0x90, 0x3C, 0x64});
    m_peer->Send(reply);
    return TamvexTest::RunEventLoopUntil(
        [&] { return !m_recorder.sysEx.empty() && !m_recorder.shortMessages.empty(); }, 5s);
  });
  EXPECT_EQ(std::vector<Bytes>{reply}, m_recorder.sysEx);
  EXPECT_EQ((std::vector<Bytes>{{0x90, 0x3C, 0x64}}), m_recorder.shortMessages);
}

TEST_F(CJackStream, JackPortsAreListedByTheirJackNames) {
  // Directions are seen from this process: a port the peer writes to is an input device here, and
  // one it reads from is an output device.
  EXPECT_GE(Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIIn>(m_peer->OutName().c_str(), nullptr), 0);
  EXPECT_GE(Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIOut>(m_peer->InName().c_str(), nullptr), 0);
  // The built-in drum stays listed after the JACK ports.
  EXPECT_EQ(Ivra::MIDI::CMIDIIn::GetNumDevs() - 1,
            Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIIn>(Emulator::kBuiltinDeviceName, nullptr));
}

// The process's one JACK client, named after the program, carries a port
// per stream and direction: a second stream at the same time gets ports of
// its own. When it closes, the first stream goes on, and its ports stay,
// with nothing connected, for the next stream to take: a client's ports are
// never unregistered while it is active (libjack may be walking their list
// on its notification thread).
TEST_F(CJackStream, EachStreamHasPortsOfItsOwn) {
  const std::string program = program_invocation_short_name;
  const auto ours = [&](const char* side) {
    std::vector<std::string> ports = m_watch.Ports("^" + program + ":" + side + "(-[0-9]+)?$");
    std::sort(ports.begin(), ports.end());
    return ports;
  };
  std::vector<std::string> all = m_watch.Ports("^" + program + ":");
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{program + ":in", program + ":out"}));
  {
    CEventRecorder recorder;
    CStream second(CStreamSpec(m_peer->OutName().c_str(), m_peer->InName().c_str(), 8, 2048),
                   &recorder, 4);
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(ours("in"), (std::vector<std::string>{program + ":in", program + ":in-2"}));
    EXPECT_EQ(ours("out"), (std::vector<std::string>{program + ":out", program + ":out-2"}));
    std::vector<Bytes> got;
    Exchange([&] {
      m_peer->Clear();
      m_stream->SendMsg(0x90, 0x01, 0x01);
      second.SendMsg(0x90, 0x02, 0x02);
      got = m_peer->WaitFor(2);
      std::sort(got.begin(), got.end());
      return got.size() >= 2;
    });
    EXPECT_EQ(got, (std::vector<Bytes>{{0x90, 0x01, 0x01}, {0x90, 0x02, 0x02}}));
    Exchange([&] {
      m_peer->Send({0xB0, 0x07, 0x64});
      return TamvexTest::RunEventLoopUntil(
          [&] { return !recorder.shortMessages.empty() && !m_recorder.shortMessages.empty(); }, 5s);
    });
  }
  const std::vector<std::string> ins = {program + ":in", program + ":in-2"};
  const std::vector<std::string> outs = {program + ":out", program + ":out-2"};
  EXPECT_EQ(ours("in"), ins);
  EXPECT_EQ(ours("out"), outs);
  // The server's connections change with no event of this process to say
  // so: looked at again and again.
  EXPECT_TRUE(TamvexTest::RunEventLoopUntil(
      [&] {
        return !m_watch.IsConnected(program + ":in-2") && !m_watch.IsConnected(program + ":out-2");
      },
      5s, 20ms));
  {
    CEventRecorder recorder;
    CStream third(CStreamSpec(m_peer->OutName().c_str(), m_peer->InName().c_str(), 8, 2048),
                  &recorder, 5);
    ASSERT_TRUE(third.IsOpen());
    EXPECT_EQ(ours("in"), ins);
    EXPECT_EQ(ours("out"), outs);
    EXPECT_TRUE(TamvexTest::RunEventLoopUntil(
        [&] {
          return m_watch.IsConnected(program + ":in-2") && m_watch.IsConnected(program + ":out-2");
        },
        5s, 20ms));
  }
  Exchange([&] {
    m_peer->Clear();
    m_stream->SendMsg(0x80, 0x03, 0x00);
    return m_peer->WaitFor(1).size() == 1;
  });
}

// Streams opened and closed again and again while another client changes
// the graph all the time: every change has the server send each client its
// latencies, which libjack takes in by walking the client's ports on its
// notification thread, with no lock against a port registered or
// unregistered meanwhile.
TEST_F(CJackStream, StreamsOpenAndCloseWhileTheGraphKeepsChanging) {
  if (TamvexTest::OnPipeWire()) {
    // pipewire-jack 0.3.65 itself can crash on a thread of its own (in
    // jack_port_get_buffer on the peer's process thread, or inside its data
    // loop when the peer serves no periods) when a client's links change
    // all the time; the walk this is about is jackd's libjack's.
    GTEST_SKIP() << "links changed all the time can crash pipewire-jack's own process thread";
  }
  TamvexTest::CJackPeer churn(TamvexTest::CDrumProcess::UniqueName("tvx-churn"));
  ASSERT_TRUE(churn.IsOk());
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    while (!stop.load()) {
      churn.LinkToItself(true);
      churn.LinkToItself(false);
    }
  });
  int opened = 0;
  for (int i = 0; i < 100; ++i) {
    CEventRecorder recorder;
    CStream stream(CStreamSpec(m_peer->OutName().c_str(), m_peer->InName().c_str(), 8, 2048),
                   &recorder, 6);
    opened += stream.IsOpen() ? 1 : 0;
  }
  stop.store(true);
  changer.join();
  EXPECT_EQ(100, opened);
}

// Needs no peer or stream and so uses no fixture, which is why it checks for JACK and selects the
// API itself.
TEST(TamvexDrum, OffersItsPortsOnJackAndStopsCleanly) {
  TAMVEX_REQUIRE_JACK();
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
  TamvexTest::CDrumProcess drum;
  const std::string name = TamvexTest::CDrumProcess::UniqueName("tvx-drum");
  ASSERT_TRUE(drum.Start({"--midi-api", "jack", "--name", name})) << drum.GetError();
  // JACK port names have the form client:port, and the client part is the --name value.
  EXPECT_EQ(name + ":in", drum.InName());
  EXPECT_EQ(name + ":out", drum.OutName());
  EXPECT_GE(Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIIn>(drum.OutName().c_str(), nullptr), 0);
  EXPECT_GE(Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIOut>(drum.InName().c_str(), nullptr), 0);
  EXPECT_EQ(0, drum.Stop());
}

}  // namespace
