#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <wx/event.h>

#include "emulator/BuiltinDevice.h"
#include "emulator/Drum.h"
#include "ivra/midi/EventMsg.h"
#include "ivra/midi/EventSysEx.h"
#include "ivra/midi/EventSysExDone.h"
#include "ivra/midi/MIDIClient.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/Stream.h"
#include "support/ConsoleEventLoop.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;
using Emulator::kBuiltinDeviceName;
using Ivra::MIDI::CStream;
using Ivra::MIDI::CStreamSpec;
using Ivra::MIDI::CSysEx;

// What the stream posted, in the order it arrived on the main thread.
class CEventRecorder : public wxEvtHandler {
public:
  // Each event type the stream posts has its own list. Order is therefore kept within a type but
  // not between types.
  CEventRecorder() {
    Bind(Ivra::MIDI::wxEVT_MIDI, &CEventRecorder::OnMsg, this);
    Bind(Ivra::MIDI::wxEVT_SYSEX, &CEventRecorder::OnSysEx, this);
    Bind(Ivra::MIDI::wxEVT_SYSEX_DONE, &CEventRecorder::OnDone, this);
  }

  struct SDone {
    int transactionID;
    void* userData;
    int id;
  };

  std::vector<Bytes> shortMessages;
  std::vector<Bytes> sysEx;
  std::vector<SDone> done;

private:
  void OnMsg(Ivra::MIDI::CEventMsg& event) {
    shortMessages.push_back({static_cast<unsigned char>(event.GetStatus()),
                             static_cast<unsigned char>(event.GetData1()),
                             static_cast<unsigned char>(event.GetData2())});
  }
  void OnSysEx(Ivra::MIDI::CEventSysEx& event) {
    int length = 0;
    const unsigned char* bytes = event.GetSysEx(&length);
    EXPECT_TRUE(event.IsValid());
    // The bytes are copied, so the record does not depend on the event, which is destroyed after
    // it is handled.
    sysEx.emplace_back(bytes, bytes + length);
  }
  void OnDone(Ivra::MIDI::CEventSysExDone& event) {
    done.push_back({event.GetTransactionID(), event.GetUserData(), event.GetId()});
  }
};

// A message the drum takes and never answers: another maker's.
const Bytes kForeign = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

CSysEx Message(const Bytes& bytes) {
  return CSysEx(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

class CBuiltinStream : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Emulator::InstallBuiltinDevice());
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
  }
  void TearDown() override {
    Emulator::GetBuiltinDrum().Configure(Emulator::SSettings());
    // Streams local to the test body are already destroyed here, so a count above zero means that
    // a device was not released.
    EXPECT_EQ(0, Ivra::MIDI::MIDIGetClientCount()) << "a test left a device open";
  }

  CEventRecorder m_recorder;
};

TEST_F(CBuiltinStream, OutputAloneIsOpenAndPostsNoInput) {
  // An empty input name asks for no input and is no error, unlike the unknown names tested below.
  CStream stream(CStreamSpec("", kBuiltinDeviceName, 8, 2048), &m_recorder, 5);
  EXPECT_TRUE(stream.IsOpen());
  const int id = stream.SendSysExAsync(Message(kForeign), nullptr);
  EXPECT_GT(id, 0);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !m_recorder.done.empty(); }, 2s));
  EXPECT_EQ(id, m_recorder.done[0].transactionID);
  EXPECT_EQ(5, m_recorder.done[0].id) << "the stream's identifier";
  EXPECT_TRUE(m_recorder.sysEx.empty());
}

// Clock and active sensing reach the main loop not at all; other short
// messages as they came.
TEST_F(CBuiltinStream, SystemRealTimeMessagesAreNotPosted) {
  CStream stream(CStreamSpec(kBuiltinDeviceName, kBuiltinDeviceName, 8, 2048), &m_recorder, 1);
  ASSERT_TRUE(stream.IsOpen());
  for (const unsigned char status : {0xF8, 0xFA, 0xFC, 0xFE, 0xFF}) {
    // OnData is called directly in place of the device, so the test decides exactly which messages
    // arrive and in what order.
    stream.OnData(status, 0, 0, 0);
  }
  stream.OnData(0x90, 0x3C, 0x64, 0);
  stream.OnData(0xFE, 0, 0, 0);
  // An ordinary message comes last on purpose: a real-time message wrongly posted earlier would
  // stand before it in the list and fail the comparison.
  stream.OnData(0xB0, 0x07, 0x50, 0);
  ASSERT_TRUE(
      TamvexTest::RunEventLoopUntil([&] { return m_recorder.shortMessages.size() >= 2; }, 2s));
  EXPECT_EQ(m_recorder.shortMessages, (std::vector<Bytes>{{0x90, 0x3C, 0x64}, {0xB0, 0x07, 0x50}}));
}

TEST_F(CBuiltinStream, NamesThatMatchNothingLeaveItClosed) {
  CStream stream(CStreamSpec("No Such Input", "No Such Output", 8, 2048), &m_recorder, 1);
  EXPECT_FALSE(stream.IsOpen());
  // Sending on a closed stream is refused with -1, so there is no transaction to wait for.
  EXPECT_EQ(-1, stream.SendSysExAsync(Message(kForeign), nullptr));
  CStream nothing(CStreamSpec(), &m_recorder, 1);
  EXPECT_FALSE(nothing.IsOpen());
}

TEST_F(CBuiltinStream, EverySendCompletesOnceWithItsIdentifierAndUserData) {
  CStream stream(CStreamSpec(kBuiltinDeviceName, kBuiltinDeviceName, 8, 2048), &m_recorder, 3);
  // Only the addresses of these two variables matter; they must come back unchanged and each with
  // its own send.
  int first = 0;
  int second = 0;
  const int first_id = stream.SendSysExAsync(Message(kForeign), &first);
  const int second_id = stream.SendSysExAsync(Message(kForeign), &second);
  // Transaction numbers on one stream are consecutive.
  EXPECT_EQ(first_id + 1, second_id);
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return m_recorder.done.size() >= 2; }, 2s));
  // The wait stops as soon as two completions are in. The extra time would let a third one arrive
  // and fail the exact count.
  TamvexTest::RunEventLoopFor(50ms);
  ASSERT_EQ(2u, m_recorder.done.size());
  EXPECT_EQ(first_id, m_recorder.done[0].transactionID);
  EXPECT_EQ(&first, m_recorder.done[0].userData);
  EXPECT_EQ(second_id, m_recorder.done[1].transactionID);
  EXPECT_EQ(&second, m_recorder.done[1].userData);
}

// Completions are posted in the order of the sends: once the second one's has
// come, the first one's would have come before it.
TEST_F(CBuiltinStream, SendWithoutReportPostsNoCompletion) {
  CStream stream(CStreamSpec(kBuiltinDeviceName, kBuiltinDeviceName, 8, 2048), &m_recorder, 3);
  const int quiet_id = stream.SendSysExAsync(Message(kForeign), nullptr, false);
  const int reported_id = stream.SendSysExAsync(Message(kForeign), nullptr);
  EXPECT_GT(quiet_id, 0) << "it is sent all the same";
  ASSERT_TRUE(TamvexTest::RunEventLoopUntil([&] { return !m_recorder.done.empty(); }, 2s));
  ASSERT_EQ(1u, m_recorder.done.size());
  EXPECT_EQ(reported_id, m_recorder.done[0].transactionID);
}

TEST_F(CBuiltinStream, ClosingWithSendsPendingPostsNothingMore) {
  Emulator::SSettings settings;
  settings.wireRate = true;  // each message takes 3.5 ms on the cable
  Emulator::GetBuiltinDrum().Configure(settings);
  {
    // Far more than the cable carries before the close, however late the
    // machine lets the close come.
    CStream stream(CStreamSpec(kBuiltinDeviceName, kBuiltinDeviceName, 8, 2048), &m_recorder, 3);
    // A message has 11 bytes of 10 bits each, which at 31250 bits per second takes 3.52 ms. A
    // thousand of them need about 3.5 seconds, while queuing them takes far less, so most are
    // still pending at the close.
    for (int i = 0; i < 1000; ++i) {
      stream.SendSysExAsync(Message(kForeign), nullptr);
    }
  }
  // Completions that came before the close may be queued; none come after.
  TamvexTest::RunEventLoopFor(20ms);
  const size_t seen = m_recorder.done.size();
  // Fewer than 1000 completions proves that the close really interrupted pending sends; otherwise
  // the check below would show nothing.
  EXPECT_LT(seen, 1000u);
  // If sending went on after the close, these 100 ms would bring about 28 more completions at 3.52
  // ms each.
  TamvexTest::RunEventLoopFor(100ms);
  EXPECT_EQ(seen, m_recorder.done.size());
}

TEST_F(CBuiltinStream, DevicesShareOneClient) {
  {
    CStream stream(CStreamSpec(kBuiltinDeviceName, kBuiltinDeviceName, 8, 2048), &m_recorder, 3);
    EXPECT_EQ(1, Ivra::MIDI::MIDIGetClientCount());
    // Input and output count as two users of the one client.
    EXPECT_EQ(2, Ivra::MIDI::ClientGetCount());
  }
  EXPECT_EQ(0, Ivra::MIDI::MIDIGetClientCount());
  EXPECT_EQ(0, Ivra::MIDI::ClientGetCount());
  // The client went away with its last user, so opening a device again has to create a new one. An
  // output alone is enough for that.
  CStream again(CStreamSpec("", kBuiltinDeviceName, 8, 2048), &m_recorder, 3);
  EXPECT_EQ(1, Ivra::MIDI::MIDIGetClientCount());
}

TEST_F(CBuiltinStream, BuiltinDeviceIsListedInBothDirections) {
  // The result is an index into the device list, so 0 is a match and -1 means not found.
  EXPECT_EQ(0, Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIIn>(kBuiltinDeviceName, nullptr));
  EXPECT_EQ(0, Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIOut>(kBuiltinDeviceName, nullptr));
  EXPECT_EQ(-1, Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIOut>("tamvex emulator", nullptr))
      << "names compare case by case";
  Ivra::MIDI::CMIDICapsBase caps;
  // Index 7 is beyond the listed devices. The query fails, yet the caps object still has a
  // readable name.
  EXPECT_FALSE(Ivra::MIDI::CMIDIIn::GetDevCaps(7, &caps));
  EXPECT_STREQ("Undefined", caps.GetName());
}

}  // namespace
