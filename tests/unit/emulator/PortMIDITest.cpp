#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/Stream.h"
#include "ivra/port/PortMIDI.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "support/ConsoleEventLoop.h"
#include "support/SendThrough.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingCtrl.h"
#include "support/quor/RecordingProgDump.h"

namespace {

using namespace std::chrono_literals;
using Emulator::kBuiltinDeviceName;
using Ivra::MIDI::CStream;
using Ivra::MIDI::CStreamSpec;
using Ivra::Port::CPortMIDI;
using TamvexTest::Bytes;

// A recording protocol that follows its sends (unless told not to) and keeps
// their completions.
template <typename TRecording>
class CCompleting : public TRecording {
public:
  using TRecording::TRecording;
  void OnSendDone(int transactionID) override { m_done.push_back(transactionID); }
  bool FollowsSends() const override { return m_follows; }
  std::vector<int> m_done;
  bool m_follows = true;
};

using CCtrl = CCompleting<TamvexTest::CRecordingCtrl>;
using CProgDump = CCompleting<TamvexTest::CRecordingProgDump>;

// Writes the message and sends it through its protocol; the transaction.
using TamvexTest::SendThrough;

// Returns the transaction number, which is positive for an accepted send and -1 for a refused one.
int SendVersionQuery(Quor::Protocol::Ctrl::CCtrlBase& ctrl) {
  Quor::Protocol::Ctrl::CQryVersionSpec query(ctrl);
  query.SetValue(0);
  return SendThrough(query);
}

// The adapter on a stream to the built-in drum, with a control and a
// program-dump protocol registered, as the engine has them.
class CAdapterOnBuiltin : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Emulator::InstallBuiltinDevice());
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    Emulator::CDrum& drum = Emulator::GetBuiltinDrum();
    drum.Configure(Emulator::SSettings());
    Emulator::CMemory demo;
    demo.LoadDemoContent();
    // The memory is replaced for each test because the drum outlives the fixture; the program
    // query below compares with this content.
    drum.SetMemory(demo);
    OpenStream();
  }
  void TearDown() override {
    // The port is detached before the stream is destroyed, so it is not left with a stream that is
    // gone.
    m_port.ClearOutStream();
    m_stream.reset();
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
  }

  void OpenStream() {
    m_port.ClearOutStream();
    // Without this reset, make_unique would open the new stream while the old one was still open,
    // since the assignment destroys the old one last.
    m_stream.reset();
    m_stream = std::make_unique<CStream>(
        CStreamSpec(kBuiltinDeviceName, kBuiltinDeviceName, 8, 2048), &m_port, 1);
    ASSERT_TRUE(m_stream->IsOpen());
    m_port.SetOutStream(*m_stream);
  }

  // Returns false if the condition does not hold within three seconds, so callers assert on the
  // result.
  bool WaitFor(const std::function<bool()>& done) {
    return TamvexTest::RunEventLoopUntil(done, 3s);
  }

  // The port comes first because both protocols are constructed on it, and members are destroyed
  // in reverse order: the stream, which posts to the port, goes before it.
  CPortMIDI m_port;
  CCtrl m_ctrl{m_port};
  CProgDump m_progDump{m_port};
  std::unique_ptr<CStream> m_stream;
};

// The reply comes back through the whole input path: the drum's thread, the
// packets (whole, or cut as USB MIDI cuts them), reassembly, the posted event,
// the adapter, the framework's checks and the dispatch.
TEST_F(CAdapterOnBuiltin, ControlQueryGetsTheVersionReplyWholeOrInPackets) {
  // 0 leaves the reply whole; 3 and 1 cut it into pieces of that many bytes.
  for (unsigned packetSize : {0u, 3u, 1u}) {
    Emulator::SSettings settings;
    settings.packetSize = packetSize;
    Emulator::GetBuiltinDrum().Configure(settings);
    // Without clearing, the results of the previous round would satisfy the wait at once.
    m_ctrl.m_calls = 0;
    m_ctrl.m_done.clear();
    const int id = SendVersionQuery(m_ctrl);
    ASSERT_GT(id, 0);
    // Reply and completion are separate events, so waiting for one alone could leave the checks on
    // the other too early.
    ASSERT_TRUE(WaitFor([&] { return m_ctrl.m_calls > 0 && !m_ctrl.m_done.empty(); }))
        << packetSize;
    EXPECT_STREQ("CRpyVersionSpec", m_ctrl.m_last.m_handler);
    EXPECT_EQ((std::vector<uint32_t>{0, 0x0123, 0x0456}), m_ctrl.m_last.m_fields);
    EXPECT_EQ(std::vector<int>{id}, m_ctrl.m_done);
  }
  EXPECT_EQ(0, m_progDump.m_calls);
}

TEST_F(CAdapterOnBuiltin, ProgramQueryGetsTheStoredProgram) {
  Quor::Protocol::ProgDump::CQryPerf_File query(m_progDump);
  // 0x41 asks for bank index 1, which is why the expected program is made for bank 1, location 7.
  query.SetBank(0x41);
  query.SetLocation(7);
  ASSERT_GT(SendThrough(query), 0);
  ASSERT_TRUE(WaitFor([&] { return m_progDump.m_calls > 0; }));
  Emulator::SProgram expected;
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(1, 7, &expected));
  EXPECT_STREQ("CDtaPerf_File", m_progDump.m_last.m_handler);
  EXPECT_EQ(expected.data, m_progDump.m_last.m_data);
}

TEST_F(CAdapterOnBuiltin, FrameOfAnotherMakerReachesNoProtocol) {
  const Bytes reply = TamvexTest::MIDIFrame(7, 0, 3, {0x01, 0x07, 0x00});
  // HandleData is called directly and dispatches before it returns, so no event loop is needed
  // here.
  EXPECT_EQ(0, m_port.HandleData(reply.data(), static_cast<int>(reply.size())));
  EXPECT_EQ(1, m_ctrl.m_calls);
  Bytes foreign = reply;
  // The byte after the leading 0xF0 holds the manufacturer. It is the only one changed, so the
  // different result comes from it alone.
  foreign[1] = 0x41;
  EXPECT_EQ(CPortMIDI::kNotHalvikMessage,
            m_port.HandleData(foreign.data(), static_cast<int>(foreign.size())));
  EXPECT_EQ(1, m_ctrl.m_calls);
  EXPECT_EQ(Quor::Port::SResult::kBufferSizeError, m_port.HandleData(nullptr, 0));
}

TEST_F(CAdapterOnBuiltin, SpoiltRepliesOnTheWireAreDroppedSilently) {
  for (auto fault :
       {Emulator::SSettings::EFault::kBadCheck, Emulator::SSettings::EFault::kBadManufacturer}) {
    Emulator::SSettings settings;
    settings.fault = fault;
    settings.faultAt = 1;
    Emulator::GetBuiltinDrum().Configure(settings);
    // Counting from zero again makes faultAt = 1 mean the first query of this round, whatever the
    // round before has sent.
    Emulator::GetBuiltinDrum().ResetRequestCount();
    m_ctrl.m_calls = 0;
    m_ctrl.m_done.clear();
    SendVersionQuery(m_ctrl);
    ASSERT_TRUE(WaitFor([&] { return !m_ctrl.m_done.empty(); }));
    // A missing reply cannot be waited for. The drum must first finish its work, then the loop
    // runs briefly so that a reply already posted would be delivered and counted.
    ASSERT_TRUE(Emulator::GetBuiltinDrum().WaitUntilIdle(1s));
    TamvexTest::RunEventLoopFor(50ms);
    EXPECT_EQ(0, m_ctrl.m_calls);
    // The next request is answered again.
    SendVersionQuery(m_ctrl);
    ASSERT_TRUE(WaitFor([&] { return m_ctrl.m_calls > 0; }));
  }
}

TEST_F(CAdapterOnBuiltin, EachProtocolHearsOfItsOwnSendsOnly) {
  const int first = SendVersionQuery(m_ctrl);
  Quor::Protocol::ProgDump::CQryPerf_File query(m_progDump);
  query.SetBank(0x40);
  const int second = SendThrough(query);
  EXPECT_NE(first, second);
  ASSERT_TRUE(WaitFor([&] { return !m_ctrl.m_done.empty() && !m_progDump.m_done.empty(); }));
  // The wait ends with the first completion of each protocol; the extra time lets a duplicate or
  // misdirected one show up.
  TamvexTest::RunEventLoopFor(30ms);
  EXPECT_EQ(std::vector<int>{first}, m_ctrl.m_done);
  EXPECT_EQ(std::vector<int>{second}, m_progDump.m_done);
}

// The completions come back in the order the frames went, so once the second
// frame's has come, the first one's would have come before it.
TEST_F(CAdapterOnBuiltin, ProtocolThatDoesNotFollowItsSendsHearsOfNoCompletion) {
  m_progDump.m_follows = false;
  Quor::Protocol::ProgDump::CQryPerf_File query(m_progDump);
  query.SetBank(0x40);
  ASSERT_GT(SendThrough(query), 0);
  const int followed = SendVersionQuery(m_ctrl);
  ASSERT_TRUE(WaitFor([&] { return !m_ctrl.m_done.empty() && m_progDump.m_calls > 0; }));
  EXPECT_EQ(std::vector<int>{followed}, m_ctrl.m_done);
  EXPECT_TRUE(m_progDump.m_done.empty());
  EXPECT_STREQ("CDtaPerf_File", m_progDump.m_last.m_handler) << "its reply still comes";
}

TEST_F(CAdapterOnBuiltin, CompletionForAnUnregisteredProtocolCallsNothing) {
  SendVersionQuery(m_ctrl);
  // The event loop has not run since the send, so the completion is still undelivered when the
  // protocol leaves.
  m_port.UnregisterProtocol(&m_ctrl);
  ASSERT_TRUE(Emulator::GetBuiltinDrum().WaitUntilIdle(1s));
  TamvexTest::RunEventLoopFor(50ms);
  EXPECT_TRUE(m_ctrl.m_done.empty());
  EXPECT_EQ(0, m_ctrl.m_calls) << "and the reply found no protocol either";
}

TEST_F(CAdapterOnBuiltin, SendWithoutStreamOrOutputIsRefused) {
  m_port.ClearOutStream();
  EXPECT_EQ(-1, SendVersionQuery(m_ctrl));
  // An empty output name gives a stream with input only. It is a second stream on the same device,
  // as the fixture's own stays open.
  CStream inputOnly(CStreamSpec(kBuiltinDeviceName, "", 8, 2048), &m_port, 1);
  m_port.SetOutStream(inputOnly);
  EXPECT_EQ(-1, SendVersionQuery(m_ctrl));
  // The stream is local to this test, so the port must let go of it before it is destroyed.
  m_port.ClearOutStream();
  CPortMIDI fresh;
  CCtrl ctrl(fresh);
  EXPECT_EQ(-1, SendVersionQuery(ctrl));
}

// Error texts, buffer size and port type are available from a port that has never had a stream.
TEST(CPortMIDI, TextsAndSizes) {
  CPortMIDI port;
  const struct {
    int32_t code;
    const char* text;
  } texts[] = {
      {0, "OK"},
      {46, "MIDI Error"},
      {47, "Not a Halvik MIDI Message"},
      {48, "Unknown MIDI Message"},
      {49, "Unknown MIDI Error"},
      {2, "Message CRC error"},
  };
  for (const auto& text : texts) {
    Quor::Port::SResult result;
    result.m_code = text.code;
    EXPECT_EQ(text.text, port.GetErrorString(result)) << text.code;
  }
  EXPECT_EQ(1024u, port.GetPeerRecvBufferSize());
  EXPECT_EQ(Quor::Port::kPortType_MIDI, port.GetType());
}

}  // namespace
