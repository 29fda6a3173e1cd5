/*
 * Runs the emulated drum against the manager's own protocol classes, so a reply counts as right
 * only if the manager can read it. Most tests go through CDrumTest::Ask, which sends one request,
 * waits until the drum is idle, takes the frame from CReplies and feeds it to the host port, whose
 * protocols record what they understood. Tests of faults and timing that expect more or fewer than
 * one message talk to the drum and CReplies directly. The drum sends from a thread of its own, so
 * CReplies guards what it shares with the test by a mutex. The CKnobTest table runs one request
 * per setting and compares the decoded reply and the stored program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "emulator/Drum.h"
#include "quor/protocol/ctrl/QryProtocol.h"
#include "quor/protocol/ctrl/QryVersion.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/ctrl/ReqSetSerial.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "quor/protocol/progdump/QryPerf_File.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingCtrl.h"
#include "support/quor/RecordingProgDump.h"
#include "support/quor/TestPort.h"

namespace {

using namespace std::chrono_literals;
using Emulator::SSettings;
using EFault = SSettings::EFault;
using TamvexTest::Bytes;
namespace Ctrl = Quor::Protocol::Ctrl;
namespace ProgDump = Quor::Protocol::ProgDump;

// Collects the messages of the drum with their times. Drum_OnSend runs on the drum's thread and
// the other methods on the test's, so each of them takes the mutex. One condition variable serves
// both directions: a message wakes the test, and Release wakes the drum.
class CReplies : public Emulator::CDrum::IOutput {
public:
  void Drum_OnSend(const uint8_t* data, size_t length) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The bytes are copied, so the frame no longer depends on the drum's buffer once this call
    // returns.
    m_frames.emplace_back(data, data + length);
    m_times.push_back(std::chrono::steady_clock::now());
    // Turns the wish for a hold into a hold and clears the wish, so exactly one message is kept
    // back.
    m_held = m_holdNext;
    m_holdNext = false;
    m_sent.notify_all();
    // Returns at once unless this message is to be held. While it waits the mutex is free, which
    // is what lets the test thread call WaitUntilHeld and Release.
    m_sent.wait(lock, [this] { return !m_held; });
  }
  // The next message keeps the drum's thread in Drum_OnSend until Release(),
  // as a slow output or a loaded machine would.
  void HoldNext() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdNext = true;
  }
  // Needed before a test relies on the drum's thread being stuck, since HoldNext alone only takes
  // effect with the next message. Returns false if no message was held within the limit.
  bool WaitUntilHeld(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_sent.wait_for(lock, limit, [this] { return m_held; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // Drops a hold that no message has used yet as well, so that a later message does not get
      // stuck after the release.
      m_holdNext = false;
      m_held = false;
    }
    m_sent.notify_all();
  }
  // Waits until done(the messages so far) holds; false when the time ran out.
  bool WaitFor(const std::function<bool(const std::vector<Bytes>&)>& done,
               std::chrono::milliseconds limit) {
    // The predicate runs with the mutex held and gets the frames directly. It must not call back
    // into this object, as the mutex cannot be locked twice by one thread.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_sent.wait_for(lock, limit, [&] { return done(m_frames); });
  }
  // Hands over the messages so far and starts afresh. Frames and times are emptied under one lock,
  // so the two lists stay in step and the n-th time belongs to the n-th frame.
  std::vector<Bytes> Take(std::vector<std::chrono::steady_clock::time_point>* times = nullptr) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (times) {
      *times = std::move(m_times);
    }
    // Clears the times also when the caller did not ask for them; otherwise they would be counted
    // among the times of the next messages.
    m_times.clear();
    return std::move(m_frames);
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_sent;
  std::vector<Bytes> m_frames;
  std::vector<std::chrono::steady_clock::time_point> m_times;
  // Set by the test for a message still to come, while m_held below is true as long as a message
  // is being kept back.
  bool m_holdNext = false;
  bool m_held = false;
};

// What came back for one request, as the manager's side reads it.
struct SAnswer {
  bool replied = false;
  int code = -1;  // the port's result for the reply frame
  // Empty if no protocol took the reply, as with a wrong check byte or a program dump version that
  // the manager does not read. A frame may thus have been replied without a handler.
  std::string handler;
  std::vector<uint32_t> fields;
  Bytes data;
  Bytes frame;
};

// The drum with the manager's side beside it: protocols that write the
// requests and record what the replies turn into.
class CDrumTest : public testing::Test {
protected:
  CDrumTest() { m_drum.SetOutput(&m_replies); }
  // A drum thread still held in Drum_OnSend has to be let go first, as it could not finish
  // otherwise, for instance when a test stops early at a failed ASSERT. Only then is the output
  // taken away.
  ~CDrumTest() override {
    m_replies.Release();
    m_drum.SetOutput(nullptr);
  }

  // One request and its reply, read by the manager's side. It suits requests that bring at most
  // one message. Without a reply the answer keeps its defaults: replied false, code -1 and the
  // rest empty.
  SAnswer Ask(const Bytes& request) {
    // The counts tell which protocol took this reply. m_last keeps the message before it, so
    // without the reset an unread reply would look like a repetition of the last one.
    m_ctrl.m_calls = 0;
    m_progDump.m_calls = 0;
    m_drum.Receive(request.data(), request.size());
    EXPECT_TRUE(m_drum.WaitUntilIdle(2s));
    const std::vector<Bytes> frames = m_replies.Take();
    SAnswer answer;
    if (frames.empty()) {
      return answer;
    }
    EXPECT_EQ(1u, frames.size());
    answer.replied = true;
    answer.frame = frames[0];
    // Passes the frame through the checks of the port and on to the protocol it is meant for,
    // which has recorded it by the time this returns.
    answer.code = m_host.Receive(frames[0]);
    // The cast gives both branches the common base type, so one reference can stand for either
    // recorder.
    const TamvexTest::CRecorder& recorder =
        m_ctrl.m_calls > 0 ? static_cast<const TamvexTest::CRecorder&>(m_ctrl) : m_progDump;
    if (recorder.m_calls > 0) {
      answer.handler = recorder.m_last.m_handler;
      answer.fields = recorder.m_last.m_fields;
      answer.data = recorder.m_last.m_data;
    }
    return answer;
  }

  Bytes VersionQuery() {
    return TamvexTest::WriteMessage(m_ctrl, [](auto& protocol, Quor::CBitStreamO* stream) {
      return Ctrl::CQryVersionSpec(protocol).Write(stream);
    });
  }
  Bytes ProtocolQuery() {
    return TamvexTest::WriteMessage(m_ctrl, [](auto& protocol, Quor::CBitStreamO* stream) {
      return Ctrl::CQryProtocol(protocol).Write(stream);
    });
  }
  // The bank goes on the wire with 0x40 added to the number the drum's memory uses: bank 0x42 here
  // is bank 2 in MakeDemoProgram, and 0x47 is bank 7 in GetProgram.
  Bytes ProgramQuery(unsigned char bank, unsigned char location) {
    return TamvexTest::WriteMessage(m_progDump, [&](auto& protocol, Quor::CBitStreamO* stream) {
      ProgDump::CQryPerf_File query(protocol);
      query.SetBank(bank);
      query.SetLocation(location);
      return query.Write(stream);
    });
  }
  // Header 3 is not set and comes back as 0, which is why the expected fields have a 0 between the
  // location and the extra byte.
  Bytes ProgramData(unsigned char bank, unsigned char location, unsigned char extra,
                    const Bytes& data) {
    return TamvexTest::WriteMessage(m_progDump, [&](auto& protocol, Quor::CBitStreamO* stream) {
      ProgDump::CDtaPerf_File message(protocol, ProgDump::kHeaderFlags_Default);
      message.SetHeader1(bank);
      message.SetHeader2(location);
      message.SetHeader4(extra);
      message.SetData(data.data(), static_cast<uint32_t>(data.size()));
      return message.Write(stream);
    });
  }

  // Test data that differ from byte to byte. With seed 3 they run 3, 40, 77, 114, 151, 188, 225
  // and then 262 - 256 = 6. As 37 is odd, no value repeats within 256 bytes, so a lost or swapped
  // byte shows. Values above 0x7F are included, which MIDI data bytes cannot carry unpacked.
  static Bytes Block(size_t size, unsigned char seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) {
      data[i] = static_cast<unsigned char>(seed + i * 37);
    }
    return data;
  }

  // Declared before the drum and so destroyed after it, which keeps the output alive for as long
  // as the drum exists. In the same way m_host outlives the two protocols built on it.
  CReplies m_replies;
  Emulator::CDrum m_drum;
  TamvexTest::CTestPortMIDI m_host;
  TamvexTest::CRecordingCtrl m_ctrl{m_host};
  TamvexTest::CRecordingProgDump m_progDump{m_host};
};

// The two queries of the manager's handshake and the older full version query. The first reply
// gives the version as one number, 0x0123, and the full record splits it into 0x01 and 0x23. The
// request count of 3 shows that each query was counted once.
TEST_F(CDrumTest, AnswersTheHandshake) {
  SAnswer version = Ask(VersionQuery());
  EXPECT_EQ(0, version.code);
  EXPECT_EQ("CRpyVersionSpec", version.handler);
  EXPECT_EQ((std::vector<uint32_t>{0, 0x0123, 0x0456}), version.fields);
  SAnswer protocols = Ask(ProtocolQuery());
  EXPECT_EQ("CRpyProtocol", protocols.handler);
  EXPECT_EQ((std::vector<uint32_t>{7, 0, 8, 3}), protocols.fields);
  // The protocol list as the drum frames it: the count, then each protocol
  // with its version.
  EXPECT_EQ(TamvexTest::MIDIFrame(7, 0, 3, {0x02, 0x07, 0x00, 0x08, 0x03}), protocols.frame);

  SAnswer record =
      Ask(TamvexTest::WriteMessage(m_ctrl, [](auto& protocol, Quor::CBitStreamO* stream) {
        return Ctrl::CQryVersion(protocol).Write(stream);
      }));
  EXPECT_EQ("CRpyVersion", record.handler);
  EXPECT_EQ((std::vector<uint32_t>{0x01, 0x23, 0x0456, 1, 0, 0, 0, 0x00012345}), record.fields);
  EXPECT_EQ(3u, m_drum.GetRequestCount());
}

// The expected data come from MakeDemoProgram itself, so the test does not depend on what the demo
// programs hold.
TEST_F(CDrumTest, ProgramQueriesAnswerWithDataOrEmpty) {
  Emulator::SProgram demo;
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(2, 10, &demo));
  SAnswer found = Ask(ProgramQuery(0x42, 10));
  EXPECT_EQ("CDtaPerf_File", found.handler);
  EXPECT_EQ((std::vector<uint32_t>{0x42, 10, 0, demo.extra, ProgDump::kHeaderFlags_Default}),
            found.fields);
  EXPECT_EQ(demo.data, found.data);

  const struct {
    unsigned char bank;
    unsigned char location;
  } empty[] = {{0x40, 5}, {0x47, 0}, {0x47, 49}, {0x48, 0}, {0x00, 1}, {0x41, 50}};
  // Empty locations and addresses outside the memory get the same answer, with the bank and
  // location sent back as they were asked.
  for (const auto& location : empty) {
    SAnswer answer = Ask(ProgramQuery(location.bank, location.location));
    EXPECT_EQ("CAckPerf_File", answer.handler);
    EXPECT_EQ((std::vector<uint32_t>{location.bank, location.location,
                                     ProgDump::kResult_FileDoesNotExist}),
              answer.fields);
  }
}

// Looks at a stored program from both sides, in the drum's memory and through a query over the
// wire. Outside the memory the codes differ by request: a store to bank 0x48 gets a write error,
// while a query there is told that the file does not exist.
TEST_F(CDrumTest, StoresDataAndAcknowledges) {
  const Bytes data = Block(245, 3);
  SAnswer stored = Ask(ProgramData(0x47, 12, 0x55, data));
  EXPECT_EQ((std::vector<uint32_t>{0x47, 12, ProgDump::kResult_Success}), stored.fields);
  const auto program = m_drum.GetProgram(7, 12);
  ASSERT_TRUE(program);
  EXPECT_EQ(0x55, program->extra);
  EXPECT_EQ(data, program->data);
  SAnswer back = Ask(ProgramQuery(0x47, 12));
  EXPECT_EQ(data, back.data);
  // A location outside the memory cannot be written.
  SAnswer outside = Ask(ProgramData(0x48, 0, 0, Block(7, 1)));
  EXPECT_EQ((std::vector<uint32_t>{0x48, 0, ProgDump::kResult_WriteError}), outside.fields);
}

// One row of the table: a change to the default settings, the request to send, and what must come
// back. The name also becomes the name of the test.
struct SKnobCase {
  std::string name;
  std::function<void(SSettings&)> knob;
  // Stands for a request with fixed arguments, chosen in the switch of ChangesTheReply. The fields
  // expected in the table rely on those arguments, for example {0x41, 7} for a query and {0x43, 4}
  // for a store.
  enum ERequest { kVersion, kProtocols, kQuery, kData } request;
  bool replied;
  // The port's result, or -1 if no reply came. It can be 0 with an empty handler: the frame was
  // sound, but no protocol of that version was there to read it.
  int code;
  std::string handler;
  std::vector<uint32_t> fields;
  bool stored;  // kData: whether the drum kept the program
};

// GoogleTest finds this function by the type of the argument and prints the name of the case
// instead of the raw bytes of the struct.
void PrintTo(const SKnobCase& knobCase, std::ostream* out) {
  *out << knobCase.name;
}

class CKnobTest : public CDrumTest, public testing::WithParamInterface<SKnobCase> {};

const std::vector<SKnobCase>& KnobCases() {
  using R = SKnobCase;
  // Makes a knob for a fault, by default at the first request and with code 0. The inner lambda
  // must capture by copy, as the parameters are gone by the time the test calls it.
  const auto fault = [](EFault kind, unsigned at = 1, uint8_t code = 0) {
    return [=](SSettings& s) {
      s.fault = kind;
      s.faultAt = at;
      s.faultAckCode = code;
    };
  };
  static const std::vector<SKnobCase> cases = {
      {"no knob", [](SSettings&) {}, R::kData, true, 0, "CAckPerf_File", {0x43, 4, 0}, true},
      {"version result 3",
       [](SSettings& s) { s.versionResult = 3; },
       R::kVersion,
       true,
       0,
       "CRpyVersionSpec",
       {3, 0x0123, 0x0456},
       false},
      {"other version and build",
       [](SSettings& s) {
         s.version = 0x0200;
         s.build = 7;
       },
       R::kVersion,
       true,
       0,
       "CRpyVersionSpec",
       {0, 0x0200, 7},
       false},
      {"program dump absent",
       [](SSettings& s) { s.progDumpVersion = SSettings::kNoProgDump; },
       R::kProtocols,
       true,
       0,
       "CRpyProtocol",
       {7, 0},
       false},
      {"program dump absent: its requests are ignored",
       [](SSettings& s) { s.progDumpVersion = SSettings::kNoProgDump; },
       R::kQuery,
       false,
       -1,
       "",
       {},
       false},
      {"program dump version 2",
       [](SSettings& s) { s.progDumpVersion = 2; },
       R::kProtocols,
       true,
       0,
       "CRpyProtocol",
       {7, 0, 8, 2},
       false},
      {"program dump version 2 answers in version 2",
       [](SSettings& s) { s.progDumpVersion = 2; },
       R::kData,
       true,
       0,
       "CAckPerf_File",
       {0x43, 4, 0},
       true},
      {"program dump version 4 is not read by the manager",
       [](SSettings& s) { s.progDumpVersion = 4; },
       R::kData,
       true,
       0,
       "",
       {},
       true},
      {"silent",
       [](SSettings& s) { s.silence = SSettings::ESilence::kAll; },
       R::kVersion,
       false,
       -1,
       "",
       {},
       false},
      {"silent: data are not stored",
       [](SSettings& s) { s.silence = SSettings::ESilence::kAll; },
       R::kData,
       false,
       -1,
       "",
       {},
       false},
      {"program dump silent, control answers",
       [](SSettings& s) { s.silence = SSettings::ESilence::kProgDump; },
       R::kVersion,
       true,
       0,
       "CRpyVersionSpec",
       {0, 0x0123, 0x0456},
       false},
      {"program dump silent",
       [](SSettings& s) { s.silence = SSettings::ESilence::kProgDump; },
       R::kQuery,
       false,
       -1,
       "",
       {},
       false},
      {"memory protected",
       [](SSettings& s) { s.memoryProtected = true; },
       R::kData,
       true,
       0,
       "CAckPerf_File",
       {0x43, 4, ProgDump::kResult_MemoryProtected},
       false},
      {"no reply: the data are still stored",
       fault(EFault::kNoReply),
       R::kData,
       false,
       -1,
       "",
       {},
       true},
      {"no reply at the second request",
       fault(EFault::kNoReply, 2),
       R::kVersion,
       false,
       -1,
       "",
       {},
       false},
      {"wrong check byte",
       fault(EFault::kBadCheck),
       R::kVersion,
       true,
       Quor::Port::SResult::kCRCError,
       "",
       {},
       false},
      {"wrong manufacturer", fault(EFault::kBadManufacturer), R::kData, true, 47, "", {}, true},
      {"unexpected: protocol list for the version",
       fault(EFault::kUnexpected),
       R::kVersion,
       true,
       0,
       "CRpyProtocol",
       {7, 0, 8, 3},
       false},
      {"unexpected: version for the protocol list",
       fault(EFault::kUnexpected),
       R::kProtocols,
       true,
       0,
       "CRpyVersionSpec",
       {0, 0x0123, 0x0456},
       false},
      {"unexpected: acknowledgement 0 for a query",
       fault(EFault::kUnexpected),
       R::kQuery,
       true,
       0,
       "CAckPerf_File",
       {0x41, 7, 0},
       false},
      {"unexpected: data for a store",
       fault(EFault::kUnexpected),
       R::kData,
       true,
       0,
       "CDtaPerf_File",
       {0x43, 4, 0, 0x21, ProgDump::kHeaderFlags_Default},
       true},
      {"acknowledgement code for a query",
       fault(EFault::kAckCode, 1, 3),
       R::kQuery,
       true,
       0,
       "CAckPerf_File",
       {0x41, 7, 3},
       false},
      {"acknowledgement code for a store: not stored",
       fault(EFault::kAckCode, 1, 4),
       R::kData,
       true,
       0,
       "CAckPerf_File",
       {0x43, 4, 4},
       false},
      {"acknowledgement code 0 for a store: stored",
       fault(EFault::kAckCode, 1, 0),
       R::kData,
       true,
       0,
       "CAckPerf_File",
       {0x43, 4, 0},
       true},
      {"acknowledgement code: control answers as usual",
       fault(EFault::kAckCode, 1, 4),
       R::kVersion,
       true,
       0,
       "CRpyVersionSpec",
       {0, 0x0123, 0x0456},
       false},
  };
  return cases;
}

// Sends the request of the case under its settings, then checks the reply, the memory and the
// request that follows.
TEST_P(CKnobTest, ChangesTheReply) {
  const SKnobCase& knob = GetParam();
  SSettings settings;
  knob.knob(settings);
  m_drum.Configure(settings);
  // Bank 3, location 4 is where the store request writes (0x43, 4 on the wire). It is emptied
  // first, so a program found there afterwards can only come from this test.
  m_drum.EraseProgram(3, 4);
  const Bytes data = Block(14, 9);
  Bytes request;
  switch (knob.request) {
    case SKnobCase::kVersion:
      request = VersionQuery();
      break;
    case SKnobCase::kProtocols:
      request = ProtocolQuery();
      break;
    case SKnobCase::kQuery:
      request = ProgramQuery(0x41, 7);
      break;
    // The extra byte 0x21 reappears in the table, in the case where a store is answered with data.
    case SKnobCase::kData:
      request = ProgramData(0x43, 4, 0x21, data);
      break;
  }
  if (settings.faultAt == 2) {
    // The first request goes through unharmed; the fault is at the second.
    EXPECT_TRUE(Ask(request).replied);
  }
  const SAnswer answer = Ask(request);
  EXPECT_EQ(knob.replied, answer.replied);
  EXPECT_EQ(knob.code, answer.code);
  EXPECT_EQ(knob.handler, answer.handler);
  EXPECT_EQ(knob.fields, answer.fields);
  // The memory is checked apart from the reply, as the two can disagree: with the no-reply fault
  // the program is stored although nothing came back, and with a refusing code it is not.
  if (knob.request == SKnobCase::kData) {
    const auto program = m_drum.GetProgram(3, 4);
    EXPECT_EQ(knob.stored, program.has_value());
    if (program) {
      EXPECT_EQ(data, program->data);
    }
  }
  if (knob.replied && !answer.frame.empty()) {
    // Spoilt or not, every reply stays System Exclusive.
    EXPECT_EQ(0xF0, answer.frame.front());
    EXPECT_EQ(0xF7, answer.frame.back());
  }
  // Only the one request is spoilt.
  if (settings.fault != EFault::kNone && settings.silence == SSettings::ESilence::kNone) {
    // These faults cover one request, so this one must be answered normally. A silent drum is left
    // out, since it would not answer here either.
    const SAnswer next = Ask(VersionQuery());
    EXPECT_EQ("CRpyVersionSpec", next.handler) << "the request after the fault";
  }
}

// The fault hits faultCount requests in a row; a duplicated reply is the
// same frame twice.
TEST_F(CDrumTest, AFaultForSeveralRequestsInARowAndADuplicatedReply) {
  SSettings settings;
  settings.fault = EFault::kDuplicate;
  // Starting at 2 and lasting 2, the fault covers requests 2 and 3, which gives 1, 2, 2, 1
  // messages for the four requests.
  settings.faultAt = 2;
  settings.faultCount = 2;
  m_drum.Configure(settings);
  const Bytes query = VersionQuery();
  std::vector<size_t> replies;
  for (int i = 0; i < 4; ++i) {
    m_drum.Receive(query.data(), query.size());
    ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
    const std::vector<Bytes> frames = m_replies.Take();
    replies.push_back(frames.size());
    if (frames.size() == 2) {
      EXPECT_EQ(frames[0], frames[1]);
      // The second copy must pass the port as a sound frame: it is a real repetition and not a
      // damaged one.
      EXPECT_EQ(Quor::Port::SResult::kOK, m_host.Receive(frames[1]));
    }
  }
  EXPECT_EQ((std::vector<size_t>{1, 2, 2, 1}), replies);
}

// Several faults, each on requests of its own; where two hit one request the
// later of them wins.
TEST_F(CDrumTest, SeveralFaultsInOneRun) {
  SSettings settings;
  settings.fault = EFault::kNoReply;
  settings.faultAt = 2;
  // Each entry is kind, first request, count and acknowledgement code. The duplicate on 4 and 5 is
  // overruled at 5 by the wrong check byte listed after it. The last entry overrules the missing
  // reply at 2, although its own number is the lowest: the place in the list decides, not the
  // request number.
  settings.moreFaults = {{EFault::kDuplicate, 4, 2, 0},
                         {EFault::kBadCheck, 5, 1, 0},
                         {EFault::kInterrupted, 7, 1, 0},
                         {EFault::kDuplicate, 2, 1, 0}};
  m_drum.Configure(settings);
  const Bytes query = VersionQuery();
  // The start of a System Exclusive message without the closing 0xF7, as left by a sender that was
  // cut off.
  const Bytes interrupted = {0xF0, 0x01, 0x02};
  // Per request: how many messages came, and what the port made of the last.
  std::vector<std::pair<size_t, int>> replies;
  for (int i = 0; i < 8; ++i) {
    m_drum.Receive(query.data(), query.size());
    ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
    const std::vector<Bytes> frames = m_replies.Take();
    // Only the last message goes to the port, so for request 7 this is the whole reply after the
    // fragment. A request without any message would show as {0, -1}.
    replies.emplace_back(frames.size(), frames.empty() ? -1 : m_host.Receive(frames.back()));
    // The loop counts from 0, so 6 is the seventh request, where the interruption is placed.
    if (i == 6) {
      ASSERT_EQ(2u, frames.size());
      EXPECT_EQ(interrupted, frames[0]) << "the cut-off message comes first";
    }
  }
  const int ok = Quor::Port::SResult::kOK;
  const std::vector<std::pair<size_t, int>> expected = {
      {1, ok},                              // 1
      {2, ok},                              // 2: doubled rather than lost, the later fault wins
      {1, ok},                              // 3
      {2, ok},                              // 4: doubled
      {1, Quor::Port::SResult::kCRCError},  // 5: damaged, over the doubling
      {1, ok},                              // 6
      {2, ok},                              // 7: after a message that was cut off
      {1, ok},                              // 8
  };
  EXPECT_EQ(expected, replies);
}

// GoogleTest allows only letters, digits and underscores in test names, so "silent: data are not
// stored" becomes "silent__data_are_not_stored". Names in the table must still differ after this
// change.
INSTANTIATE_TEST_SUITE_P(Knobs, CKnobTest, testing::ValuesIn(KnobCases()),
                         [](const testing::TestParamInfo<SKnobCase>& info) {
                           std::string name;
                           for (char c : info.param.name) {
                             // The cast is needed because isalnum is undefined for a negative
                             // char.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

TEST_F(CDrumTest, ProgramDumpVersionTravelsInItsFrames) {
  SSettings settings;
  settings.progDumpVersion = 2;
  m_drum.Configure(settings);
  const SAnswer answer = Ask(ProgramQuery(0x40, 5));
  // Makes sure that the two header bytes read below exist: byte 4 is the protocol, 8 for program
  // dump, and byte 5 its version.
  ASSERT_GE(answer.frame.size(), 7u);
  EXPECT_EQ(8, answer.frame[4]);
  EXPECT_EQ(2, answer.frame[5]);
}

TEST_F(CDrumTest, FramesThatFailTheChecksAreNotRequests) {
  Bytes request = VersionQuery();
  // The byte before the closing 0xF7 is the check byte. Flipping its lowest bit keeps it a valid
  // MIDI data byte, so the frame fails for its check and nothing else.
  request[request.size() - 2] ^= 0x01;
  EXPECT_FALSE(Ask(request).replied);
  // A note message, which is not System Exclusive. It goes in without a check of its own, as the
  // Ask after it would also find a reply to it.
  const Bytes note = {0x90, 0x40, 0x7F};
  m_drum.Receive(note.data(), note.size());
  // A well-formed frame for protocol 15, which is not in the drum's list.
  EXPECT_FALSE(Ask(TamvexTest::MIDIFrame(15, 0, 0, {})).replied);
  EXPECT_EQ(0u, m_drum.GetRequestCount());
}

// Checks lower bounds only: a loaded machine may add any delay, but a reply that comes too early
// is wrong on every machine.
TEST_F(CDrumTest, LatencyAndWireRateDelayTheReply) {
  const Bytes request = VersionQuery();
  const auto timeOfReply = [&](const SSettings& settings,
                               std::chrono::steady_clock::time_point* arrived) {
    m_drum.Configure(settings);
    // Taken before the request is handed over, so the measured time cannot come out shorter than
    // the real one.
    const auto sent = std::chrono::steady_clock::now();
    *arrived = m_drum.Receive(request.data(), request.size());
    EXPECT_TRUE(m_drum.WaitUntilIdle(2s));
    std::vector<std::chrono::steady_clock::time_point> times;
    const auto frames = m_replies.Take(&times);
    EXPECT_EQ(1u, frames.size());
    // Without a reply the time of sending is returned for both. The difference is then zero and
    // the check fails, with no read from an empty list.
    return std::make_pair(sent, times.empty() ? sent : times[0]);
  };
  SSettings latency;
  latency.latency = 30ms;
  std::chrono::steady_clock::time_point arrived;
  auto [sent, replied] = timeOfReply(latency, &arrived);
  EXPECT_GE(replied - sent, 30ms);

  SSettings wire;
  wire.wireRate = true;
  std::tie(sent, replied) = timeOfReply(wire, &arrived);
  // The query takes 10 bytes on the cable, the version reply 16.
  EXPECT_GE(arrived - sent, Emulator::WireTime(request.size()));
  // MIDI sends 31250 bits a second and 10 bits for each byte, so a byte takes 320 microseconds.
  // The query takes 10 * 0.32 = 3.2 ms, and query and reply together 26 * 0.32 = 8.32 ms.
  EXPECT_GE(replied - sent, Emulator::WireTime(request.size() + 16));
}

// The real-time bytes of a reply: those inside it, by their place (the
// number of the reply's bytes before each), and the reply without them.
struct SCarried {
  Bytes reply;
  std::vector<size_t> at;
  size_t realTime = 0;
};

// Splits a message as a receiver does. For F0 01 F8 02 F7 and the byte F8 the reply is F0 01 02
// F7, at holds 2 and realTime is 1.
SCarried Carried(const Bytes& message, uint8_t byte) {
  SCarried carried;
  for (size_t i = 0; i < message.size(); ++i) {
    // MIDI lets the status bytes from 0xF8 up appear inside any other message, so they belong to
    // no reply.
    if (message[i] >= 0xF8) {
      ++carried.realTime;
      // Only the wanted byte has its place noted, while realTime counts every kind. If at is
      // shorter than realTime, some other real-time byte was in the message.
      if (message[i] == byte) {
        carried.at.push_back(carried.reply.size());
      }
    } else {
      carried.reply.push_back(message[i]);
    }
  }
  return carried;
}

// Active sensing and the clock come on their own, at their beat, also while
// nothing is asked; the beat is never faster than it should be, however late
// the drum's thread is woken.
TEST_F(CDrumTest, SendsActiveSensingAndClockAtTheirBeat) {
  struct SCase {
    const char* name;
    bool sensing;
    uint8_t byte;
    std::chrono::nanoseconds period;
    size_t count;
  };
  const SCase cases[] = {
      {"active sensing", true, 0xFE, Emulator::kActiveSensingPeriod, 4},
      {"clock", false, 0xF8, Emulator::kClockPeriod, 25},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SSettings settings;
    // Exactly one of the two is on in each case, so every message that arrives can be compared
    // with the one byte.
    settings.activeSensing = c.sensing;
    settings.clock = !c.sensing;
    // Read before the setting is made, so the first byte cannot come earlier than this. Four
    // sensing bytes then need at least 3 * 300 = 900 ms, and 25 clocks at least 24 periods, about
    // half a second.
    const auto start = std::chrono::steady_clock::now();
    m_drum.Configure(settings);
    ASSERT_TRUE(m_replies.WaitFor(
        [&](const std::vector<Bytes>& sent) { return sent.size() >= c.count; }, 10s));
    // Back to the defaults, which turns the beat off before the messages are taken.
    m_drum.Configure(SSettings());
    // A byte that was on its way when the knob went off is there after this.
    ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
    std::vector<std::chrono::steady_clock::time_point> times;
    const std::vector<Bytes> sent = m_replies.Take(&times);
    for (const Bytes& message : sent) {
      EXPECT_EQ(Bytes{c.byte}, message);
    }
    // The first at once, then one a period.
    EXPECT_GE(times[c.count - 1] - start, (c.count - 1) * c.period);
  }
  // Off, nothing more comes.
  m_drum.Receive(VersionQuery().data(), VersionQuery().size());
  ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
  // Just the version reply, which shows that no beat goes on after the switch.
  EXPECT_EQ(1u, m_replies.Take().size());
}

// A reply takes its wire time on the cable (also when the drum sends it
// faster): the real-time bytes due meanwhile go between its bytes, at the
// byte where they fell due, never before its F0 or after its F7.
TEST_F(CDrumTest, RealTimeBytesGoInsideTheReplyWhereTheyFallDue) {
  const Bytes data = Block(245, 5);
  ASSERT_TRUE(m_drum.SetProgram(1, 3, {0x11, data}));
  const Bytes query = ProgramQuery(0x41, 3);
  // The same reply without any real-time bytes, taken while the clock is off, to compare the
  // others with.
  const Bytes plain = Ask(query).frame;
  ASSERT_EQ(292u, plain.size());
  // The places of the clocks follow the cable time in both modes, so the same checks apply whether
  // or not the drum really waits.
  for (bool wireRate : {false, true}) {
    SCOPED_TRACE(wireRate ? "at the wire rate" : "faster than a cable");
    SSettings settings;
    settings.clock = true;
    settings.wireRate = wireRate;
    m_drum.Configure(settings);
    m_drum.Receive(query.data(), query.size());
    // The clock goes on after the reply: its bytes may come behind it
    // before this looks.
    const auto isReply = [](const Bytes& message) { return message.size() > 1; };
    ASSERT_TRUE(m_replies.WaitFor(
        [&](const std::vector<Bytes>& sent) {
          return std::any_of(sent.begin(), sent.end(), isReply);
        },
        5s));
    m_drum.Configure(SSettings());
    ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
    const std::vector<Bytes> sent = m_replies.Take();
    // The wait above ended only once such a message was there, so the search finds one and the
    // result can be dereferenced.
    const Bytes& reply = *std::find_if(sent.begin(), sent.end(), isReply);
    const SCarried carried = Carried(reply, 0xF8);
    EXPECT_EQ(plain, carried.reply);
    // Every real-time byte inside must be a clock, as active sensing is off.
    EXPECT_EQ(carried.at.size(), carried.realTime);
    EXPECT_EQ(0xF0, reply.front());
    EXPECT_EQ(0xF7, reply.back());
    // 292 bytes take 93.4 ms, a clock comes every 20.8 ms: 65.1 bytes apart.
    ASSERT_GE(carried.at.size(), 4u);
    // A clock period is 20.83 / 0.32 = 65.1 bytes long. A byte can only go between two whole
    // bytes, so most gaps are 65 and now and then one is 66.
    for (size_t i = 1; i < carried.at.size(); ++i) {
      const size_t gap = carried.at[i] - carried.at[i - 1];
      EXPECT_TRUE(gap == 65 || gap == 66) << gap;
    }
  }

  // Active sensing, every 300 ms, lands inside one of the replies that keep
  // the cable busy.
  SSettings sensing;
  sensing.activeSensing = true;
  m_drum.Configure(sensing);
  // Which reply the sensing byte meets depends on timing, so the query is repeated until one
  // carries it, for at most five seconds.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  bool inside = false;
  while (!inside && std::chrono::steady_clock::now() < deadline) {
    m_drum.Receive(query.data(), query.size());
    ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
    for (const Bytes& message : m_replies.Take()) {
      // A single byte is active sensing that fell between two replies. That is allowed and proves
      // nothing here.
      if (message.size() > 1) {
        const SCarried carried = Carried(message, 0xFE);
        EXPECT_EQ(plain, carried.reply);
        inside = inside || !carried.at.empty();
      }
    }
  }
  EXPECT_TRUE(inside);
}

// However late the drum's thread comes to a request (held up by a slow
// output or a loaded machine), the clock's beats due while its reply is on
// the cable go inside the reply where they fell due: of those it missed
// before, one comes on its own, as a late thread sends them.
TEST_F(CDrumTest, ALateThreadKeepsTheBeatsDueInsideTheReply) {
  ASSERT_TRUE(m_drum.SetProgram(1, 3, {0x11, Block(245, 5)}));
  const Bytes query = ProgramQuery(0x41, 3);
  const Bytes plain = Ask(query).frame;
  ASSERT_EQ(292u, plain.size());
  const Bytes version = VersionQuery();
  for (bool wireRate : {false, true}) {
    SCOPED_TRACE(wireRate ? "at the wire rate" : "faster than a cable");
    SSettings settings;
    settings.wireRate = wireRate;
    m_drum.Configure(settings);
    // The drum's thread is kept in the output with the version reply...
    m_replies.HoldNext();
    m_drum.Receive(version.data(), version.size());
    // From here on the drum's thread is known to be stuck in the output, so whatever is configured
    // or received next has to wait for it.
    ASSERT_TRUE(m_replies.WaitUntilHeld(5s));
    // ...while the clock starts and the query arrives, until the clock's
    // second beat after the query is past.
    settings.clock = true;
    m_drum.Configure(settings);
    const auto arrived = m_drum.Receive(query.data(), query.size());
    // Two whole clock periods, about 41.7 ms, pass before the release, so at least two beats are
    // overdue when the thread goes on.
    std::this_thread::sleep_until(arrived + 2 * Emulator::kClockPeriod);
    m_replies.Release();
    // Compares with the size of the full reply, since the 16 bytes of the held version reply would
    // pass a test for more than one byte.
    const auto isReply = [&](const Bytes& message) { return message.size() >= plain.size(); };
    ASSERT_TRUE(m_replies.WaitFor(
        [&](const std::vector<Bytes>& sent) {
          return std::any_of(sent.begin(), sent.end(), isReply);
        },
        5s));
    m_drum.Configure(SSettings());
    ASSERT_TRUE(m_drum.WaitUntilIdle(2s));
    const std::vector<Bytes> sent = m_replies.Take();
    const auto reply = std::find_if(sent.begin(), sent.end(), isReply);
    // The version reply, one late beat and the program reply, the least that the checks below
    // need.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(16u, sent[0].size()) << "the version reply first";
    // The messages between the version reply and the program reply. Two or more clocks here would
    // mean that the missed beats were sent in a burst.
    EXPECT_EQ((std::vector<Bytes>{{0xF8}}), std::vector<Bytes>(sent.begin() + 1, reply))
        << "one late beat before the query's reply";
    const SCarried carried = Carried(*reply, 0xF8);
    EXPECT_EQ(plain, carried.reply);
    // The first beat within a beat of the reply's start (65.1 bytes), then
    // one every 65 or 66 bytes.
    ASSERT_GE(carried.at.size(), 4u);
    // A beat due just after the reply starts can be up to 65.1 bytes away, so the first clock has
    // at most 66 bytes before it.
    EXPECT_LE(carried.at.front(), 66u);
    for (size_t i = 1; i < carried.at.size(); ++i) {
      const size_t gap = carried.at[i] - carried.at[i - 1];
      EXPECT_TRUE(gap == 65 || gap == 66) << gap;
    }
  }
}

// The acknowledgement alone does not show that the number was kept, so the full version record is
// asked for as well. Its last field holds the serial number, which is 0x00012345 on a drum where
// none was set.
TEST_F(CDrumTest, SerialNumberRequestIsKept) {
  const Bytes request =
      TamvexTest::WriteMessage(m_ctrl, [](auto& protocol, Quor::CBitStreamO* stream) {
        Ctrl::CReqSetSerial message(protocol);
        message.SetSerial(0x0ABCDEF1);
        return message.Write(stream);
      });
  const SAnswer ack = Ask(request);
  EXPECT_EQ("CAckSetSerial", ack.handler);
  const SAnswer record =
      Ask(TamvexTest::WriteMessage(m_ctrl, [](auto& protocol, Quor::CBitStreamO* stream) {
        return Ctrl::CQryVersion(protocol).Write(stream);
      }));
  // Guards the read of the eighth field, which a shorter record would not have.
  ASSERT_EQ(8u, record.fields.size());
  EXPECT_EQ(0x0ABCDEF1u, record.fields[7]);
}

}  // namespace
