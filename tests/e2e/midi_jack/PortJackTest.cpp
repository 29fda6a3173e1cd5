/*
 * Runs the manager's port adapter and protocols over real JACK ports, against a drum in its own
 * process or a bare JACK peer. A request goes from a protocol message through the adapter and the
 * output stream, and the reply comes in through the input stream to a recording protocol while the
 * test runs the event loop. The other side has to be up first, because the manager opens its ports
 * by name. The recorders keep the last call, so a test reads it after each exchange and before the
 * next one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "quor/protocol/ctrl/QryProtocol.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackPeer.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/SendThrough.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingCtrl.h"
#include "support/quor/RecordingProgDump.h"

namespace {

using namespace std::chrono_literals;
using Ivra::MIDI::CStream;
using Ivra::MIDI::CStreamSpec;
using TamvexTest::Bytes;
namespace Ctrl = Quor::Protocol::Ctrl;
namespace ProgDump = Quor::Protocol::ProgDump;

using TamvexTest::SendThrough;

// The manager's side over JACK: the adapter, both protocols and a stream to
// the given ports.
class CManagerSide {
public:
  CManagerSide(const std::string& input, const std::string& output)
      : m_ctrl(m_port), m_progDump(m_port) {
    // The names cross over: the tests pass the other side's output as the input here, and its
    // input as the output.
    m_stream =
        std::make_unique<CStream>(CStreamSpec(input.c_str(), output.c_str(), 8, 2048), &m_port, 1);
    EXPECT_EQ("", m_stream->GetOpenFailure());
    // A stream that failed to open is never given to the adapter. The failed expectation above
    // does not end the test, so each test also asserts IsOpen() before it sends.
    if (m_stream->IsOpen()) {
      m_port.SetOutStream(*m_stream);
    }
  }
  ~CManagerSide() {
    // The adapter lets go of the stream before the stream is destroyed, or it would still refer to
    // a dead object.
    m_port.ClearOutStream();
    m_stream.reset();
  }

  bool IsOpen() const { return m_stream->IsOpen(); }

  // Sends and waits for the protocol to be handed a reply; again when an
  // xrun came with a lost one (the server drops the MIDI of late clients).
  template <typename TMessage>
  bool Exchange(TMessage& message, TamvexTest::CRecorder& recorder) {
    const bool done = m_watch.Retry([&] {
      // The count starts from zero on each try, so a reply to an earlier request cannot pass for
      // this one. A negative result from the send ends the try without the five-second wait.
      recorder.m_calls = 0;
      return SendThrough(message) >= 0 &&
             TamvexTest::RunEventLoopUntil([&] { return recorder.m_calls > 0; }, 5s);
    });
    EXPECT_TRUE(done) << m_watch.History();
    return done;
  }

  TamvexTest::CJackWatch m_watch;
  // Declared before the two protocols, which are constructed with it, and so destroyed after them.
  Ivra::Port::CPortMIDI m_port;
  TamvexTest::CRecordingCtrl m_ctrl;
  TamvexTest::CRecordingProgDump m_progDump;
  std::unique_ptr<CStream> m_stream;
};

class CPortOnJack : public testing::Test {
protected:
  void SetUp() override {
    TAMVEX_REQUIRE_JACK();
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
  }

  bool StartDrum(std::vector<std::string> arguments) {
    // The common options go in front: {"--version", "0x0321"} becomes --midi-api jack --name, the
    // name, --version 0x0321.
    arguments.insert(arguments.begin(), {"--midi-api", "jack", "--name", m_name});
    return m_drum.Start(arguments);
  }

  const std::string m_name = TamvexTest::CDrumProcess::UniqueName("tvx-drum");
  TamvexTest::CDrumProcess m_drum;
};

TEST_F(CPortOnJack, HandshakeWithTamvexDrum) {
  ASSERT_TRUE(StartDrum({"--version", "0x0321"})) << m_drum.GetError();
  CManagerSide manager(m_drum.OutName(), m_drum.InName());
  ASSERT_TRUE(manager.IsOpen());

  Ctrl::CQryVersionSpec version(manager.m_ctrl);
  ASSERT_TRUE(manager.Exchange(version, manager.m_ctrl));
  EXPECT_STREQ("CRpyVersionSpec", manager.m_ctrl.m_last.m_handler);
  // The middle field is the version given on the drum's command line, so the answer comes from the
  // drum started above.
  EXPECT_EQ((std::vector<uint32_t>{0, 0x0321, 0x0456}), manager.m_ctrl.m_last.m_fields);

  Ctrl::CQryProtocol protocols(manager.m_ctrl);
  ASSERT_TRUE(manager.Exchange(protocols, manager.m_ctrl));
  EXPECT_EQ((std::vector<uint32_t>{7, 0, 8, 3}), manager.m_ctrl.m_last.m_fields);

  // The largest program of the demonstration content crosses JACK whole.
  ProgDump::CQryPerf_File query(manager.m_progDump);
  query.SetBank(0x40);
  query.SetLocation(0);
  ASSERT_TRUE(manager.Exchange(query, manager.m_progDump));
  EXPECT_STREQ("CDtaPerf_File", manager.m_progDump.m_last.m_handler);
  EXPECT_FALSE(manager.m_progDump.m_last.m_data.empty());
  EXPECT_EQ(0, m_drum.Stop());
}

// Twenty handshakes in a row, each on ports opened anew: every open connects
// at once (pipewire-jack refuses a connection to a port its client has not
// seen yet, until it has) and its first request is answered.
TEST_F(CPortOnJack, TwentyHandshakesInARowOnPortsOpenedAnew) {
  ASSERT_TRUE(StartDrum({})) << m_drum.GetError();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("handshake " + std::to_string(i + 1));
    // Destroyed at the end of each pass, which closes the ports; the drum keeps running through
    // all twenty.
    CManagerSide manager(m_drum.OutName(), m_drum.InName());
    ASSERT_TRUE(manager.IsOpen());
    Ctrl::CQryVersionSpec version(manager.m_ctrl);
    ASSERT_TRUE(manager.Exchange(version, manager.m_ctrl));
    EXPECT_STREQ("CRpyVersionSpec", manager.m_ctrl.m_last.m_handler);
  }
  EXPECT_EQ(0, m_drum.Stop());
}

TEST_F(CPortOnJack, StateFolderKeepsTheBanksAcrossRuns) {
  char pattern[] = "/tmp/tamvex-drum-e2e-XXXXXX";
  // mkdtemp writes the folder's real name over the X's, so the pattern is a writable array and is
  // copied only afterwards.
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string state = pattern;
  // The last six bytes, 0x88 to 0xDD, have the top bit set, which a MIDI data byte cannot carry,
  // so they test the encoding in both directions.
  const Bytes program = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                         0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD};
  {
    ASSERT_TRUE(StartDrum({"--state", state, "--empty"})) << m_drum.GetError();
    CManagerSide manager(m_drum.OutName(), m_drum.InName());
    ProgDump::CDtaPerf_File data(manager.m_progDump, ProgDump::kHeaderFlags_Default);
    data.SetHeader1(0x45);
    data.SetHeader2(49);
    data.SetHeader4(0x12);
    data.SetData(program.data(), static_cast<uint32_t>(program.size()));
    ASSERT_TRUE(manager.Exchange(data, manager.m_progDump));
    EXPECT_EQ((std::vector<uint32_t>{0x45, 49, 0}), manager.m_progDump.m_last.m_fields);
  }
  // The manager's scope has ended, so its ports are closed before the drum stops.
  ASSERT_EQ(0, m_drum.Stop());
  // Started without --empty this time: what the queries below find has to come from the state
  // folder.
  ASSERT_TRUE(StartDrum({"--state", state})) << m_drum.GetError();
  {
    CManagerSide manager(m_drum.OutName(), m_drum.InName());
    ProgDump::CQryPerf_File query(manager.m_progDump);
    query.SetBank(0x45);
    query.SetLocation(49);
    ASSERT_TRUE(manager.Exchange(query, manager.m_progDump));
    EXPECT_EQ(program, manager.m_progDump.m_last.m_data);
    // The 0x12 set through SetHeader4 in the first run comes back as the fourth field.
    EXPECT_EQ(0x12u, manager.m_progDump.m_last.m_fields[3]);
    // The bank stays 0x45 from above; only the location moves, to one that was never written.
    query.SetLocation(48);
    ASSERT_TRUE(manager.Exchange(query, manager.m_progDump));
    EXPECT_STREQ("CAckPerf_File", manager.m_progDump.m_last.m_handler) << "--empty was kept too";
  }
  EXPECT_EQ(0, m_drum.Stop());
  std::remove((state + "/banks.tvxdrum").c_str());
  std::remove((state + "/banks.tvxdrum.new").c_str());
  // rmdir removes only an empty folder, so both files go first; one that does not exist is no
  // matter.
  rmdir(state.c_str());
}

TEST_F(CPortOnJack, ShortMessagesOnTheInputReachNoProtocol) {
  TamvexTest::CJackPeer peer(TamvexTest::CDrumProcess::UniqueName("tvx-peer"));
  ASSERT_TRUE(peer.IsOk());
  CManagerSide manager(peer.OutName(), "");
  ASSERT_TRUE(manager.IsOpen());
  const Bytes note = {0x90, 0x3C, 0x64};
  const Bytes reply = TamvexTest::MIDIFrame(7, 0, 3, {0x01, 0x07, 0x00});
  ASSERT_TRUE(manager.m_watch.Retry([&] {
    // The note goes out ahead of the reply, so it has had its turn by the time the reply is
    // counted.
    peer.Send(note);
    peer.Send(reply);
    return TamvexTest::RunEventLoopUntil([&] { return manager.m_ctrl.m_calls > 0; }, 5s);
  })) << manager.m_watch.History();
  // A little longer in the loop, so that a second call arriving late would still break the count
  // of one.
  TamvexTest::RunEventLoopFor(30ms);
  EXPECT_EQ(1, manager.m_ctrl.m_calls);
  EXPECT_EQ(0, manager.m_progDump.m_calls);
  EXPECT_STREQ("CRpyProtocol", manager.m_ctrl.m_last.m_handler);
}

}  // namespace
