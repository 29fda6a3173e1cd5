/*
 * Runs the program dump client against two drums: a recording port, where the test plays the drum
 * by feeding frames in by hand, and an emulated drum behind the whole MIDI path. A request goes
 * out through the port, an answer or a time-out comes back through the client, and the sink keeps
 * it as a report that the tests read. One operation is pending at a time, so a test must answer it
 * or let it time out before starting the next. Time-outs need the event loop to run, while answers
 * given through the recording port are reported before Receive returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "emulator/Drum.h"
#include "protocol/ProgDump.h"
#include "quor/protocol/progdump/DtaPerf_File.h"
#include "support/ConsoleEventLoop.h"
#include "support/protocol/BuiltinConnection.h"
#include "support/protocol/RecordingPortMIDI.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingProgDump.h"

namespace {

using Protocol::ProgDump::CProgDump;
using Protocol::ProgDump::EResult;
using Protocol::ProgDump::IProgDump;
using std::chrono::milliseconds;
using TamvexTest::Bytes;
using TamvexTest::MIDIFrame;
using TamvexTest::RunEventLoopFor;
using TamvexTest::RunEventLoopUntil;

// Keeps every report, with a copy of the data: the record's bytes are valid
// only during the call.
class CRecordingSink : public IProgDump {
public:
  // The kind tells which callback made the report. A "done" report has no location or data, so its
  // numbers stay 0 and its data empty.
  struct SReport {
    std::string kind;  // "data" or "done"
    EResult result;
    uint32_t bank = 0;
    uint32_t program = 0;
    uint32_t extra = 0;
    Bytes data;
  };

  // The report is stored before m_then runs, so the callback already counts it and may start the
  // next operation from inside this call.
  void ProgDump_OnData(EResult result, const SData& data) override {
    SReport report{"data", result, data.bank, data.program, data.extra, {}};
    // A message without data may carry a null pointer. The size check below then demands a size of
    // 0, so a null pointer with a nonzero size fails the test.
    if (data.data != nullptr) {
      report.data.assign(data.data, data.data + data.size);
    }
    EXPECT_EQ(report.data.size(), data.size);
    m_reports.push_back(report);
    if (m_then) {
      m_then();
    }
  }
  // Ends an operation that brought no program: any end of a download, and an upload that the drum
  // answers with an acknowledgement.
  void ProgDump_OnDone(EResult result) override {
    m_reports.push_back({"done", result, 0, 0, 0, {}});
    if (m_then) {
      m_then();
    }
  }
  // Repeats are kept apart from the reports, so a test that waits for a number of reports isn't
  // woken by a send that ended nothing.
  void ProgDump_OnRepeat(unsigned send, unsigned sends) override {
    m_repeats.emplace_back(send, sends);
  }

  // In order of arrival and never cleared by the sink itself; tests that wait for a count must
  // clear it or count on from the earlier reports.
  std::vector<SReport> m_reports;
  // Each send again after a time-out: (send, of sends).
  std::vector<std::pair<unsigned, unsigned>> m_repeats;
  // Runs at the end of both final reports but not on a repeat. Empty by default, which the callers
  // check, since calling an empty std::function throws.
  std::function<void()> m_then;
};

// The drum's answers, written by the wire protocol's own classes.
Bytes DataFrame(unsigned char bankCode, unsigned char location, unsigned char extra,
                const Bytes& data) {
  // Port and recorder are local and serve only to write this one message; nothing reaches the port
  // of the fixture.
  TamvexTest::CTestPortMIDI port;
  TamvexTest::CRecordingProgDump drum(port);
  // The same message goes both ways: it is the drum's answer to an upload and the client's own
  // request in a download. That lets tests use the result as an expected download too.
  Quor::Protocol::ProgDump::CDtaPerf_File message(drum, CProgDump::kHeaderFlags);
  message.SetHeader1(bankCode);
  message.SetHeader2(location);
  message.SetHeader4(extra);
  message.SetData(data.data(), static_cast<uint32_t>(data.size()));
  return TamvexTest::WriteMessage(
      drum, [&](auto&, Quor::CBitStreamO* s) { return message.Write(s); }, 400);
}

// The location is part of the acknowledgement because the client matches it against the pending
// request. The result is the drum's raw code, whose meaning depends on the direction of the
// transfer.
Bytes AckFrame(unsigned char bankCode, unsigned char location, unsigned char result) {
  return MIDIFrame(8, 3, 9, {bankCode, location, result});
}

// Bank 0, location 5, extra 2: the data 80 01 FF 00 55 AA 7F.
const Bytes kQuery05 = {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x07, 0x40, 0x05, 0x12, 0xF7};
// The eight-bit data travels as seven-bit groups, high bits first: 80 01 FF begins 1000000 0000000
// 0111111, giving 40 00 3F. Seven data bytes are 56 bits and fill exactly eight bytes on the wire,
// 40 to 7F. The 6A after them is the check byte.
const Bytes kData05 = {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x08, 0x40, 0x05, 0x02,
                       0x40, 0x00, 0x3F, 0x70, 0x02, 0x56, 0x54, 0x7F, 0x6A, 0xF7};
const Bytes kProgram05 = {0x80, 0x01, 0xFF, 0x00, 0x55, 0xAA, 0x7F};
// Result code 1, which says that the location holds nothing.
const Bytes kEmptyAck05 = {0xF0, 0x7D, 0x7F, 0x7F, 0x08, 0x03, 0x09, 0x40, 0x05, 0x01, 0x55, 0xF7};

// The test decides here what the drum says and when, so wrong, late, damaged and absent answers
// can each be produced exactly.
class ProgDumpOnRecordingPort : public ::testing::Test {
protected:
  // The defaults match kQuery05 and the answers for bank code 0x40, location 5.
  EResult Upload(unsigned bank = 0, unsigned program = 5) {
    return m_client.ProgramUploadAsync(bank, program);
  }
  // Extra is fixed at 2 so that a download with the defaults produces kData05 byte for byte.
  EResult Download(const Bytes& data = kProgram05, unsigned bank = 0, unsigned program = 5) {
    return m_client.ProgramDownloadAsync(data.data(), static_cast<unsigned>(data.size()), 2, bank,
                                         program);
  }

  // Port and sink come before the client because members are built in order of declaration and the
  // client's constructor takes both. It is also destroyed first, while they still exist.
  TamvexTest::CRecordingPortMIDI m_port;
  CRecordingSink m_sink;
  // Each request waits this long instead of five seconds.
  CProgDump m_client{m_port, m_sink, 400};
};

TEST_F(ProgDumpOnRecordingPort, AnUploadSendsTheQueryAndDeliversTheProgramAsTheDrumSentIt) {
  // Building the client is enough to register the protocol; no request has been made yet.
  EXPECT_TRUE(m_port.IsProtocolRegistered(Quor::Port::kProtocolID_ProgDump));
  ASSERT_EQ(Upload(), Protocol::ProgDump::Success);
  ASSERT_EQ(m_port.m_sent, std::vector<Bytes>{kQuery05});
  EXPECT_TRUE(m_client.IsRunning());
  m_port.Receive(kData05);
  // An assertion rather than an expectation: the next line indexes the vector, and going on with
  // no report would read past its end.
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  const CRecordingSink::SReport& r = m_sink.m_reports[0];
  EXPECT_EQ(r.kind, "data");
  EXPECT_EQ(r.result, Protocol::ProgDump::Success);
  // The report gives the bank code from the wire, not the bank number 0 that was asked for.
  EXPECT_EQ(r.bank, 0x40u);
  EXPECT_EQ(r.program, 5u);
  EXPECT_EQ(r.extra, 2u);
  EXPECT_EQ(r.data, kProgram05);
  EXPECT_FALSE(m_client.IsRunning());

  // Bank 1 travels as the bank code 0x41, and comes back so.
  ASSERT_EQ(Upload(1, 49), Protocol::ProgDump::Success);
  EXPECT_EQ(m_port.m_sent[1], MIDIFrame(8, 3, 7, {0x41, 49}));
  // A data message with no data still ends as "data" with Success. It differs from an
  // acknowledgement for an empty location, which ends as "done".
  m_port.Receive(DataFrame(0x41, 49, 0x7F, {}));
  ASSERT_EQ(m_sink.m_reports.size(), 2u);
  EXPECT_EQ(m_sink.m_reports[1].bank, 0x41u);
  EXPECT_EQ(m_sink.m_reports[1].program, 49u);
  EXPECT_EQ(m_sink.m_reports[1].extra, 0x7Fu);
  EXPECT_TRUE(m_sink.m_reports[1].data.empty());
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::Success);
}

TEST_F(ProgDumpOnRecordingPort, ADownloadSendsTheDataMessageAndEndsWithTheAcknowledgement) {
  ASSERT_EQ(Download(), Protocol::ProgDump::Success);
  ASSERT_EQ(m_port.m_sent, std::vector<Bytes>{kData05});
  m_port.Receive(AckFrame(0x40, 5, 0));
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  EXPECT_EQ(m_sink.m_reports[0].kind, "done");
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::Success);
  EXPECT_FALSE(m_client.IsRunning());

  // 245 bytes are 1960 bits, or 280 seven-bit bytes. Ten bytes before them and the check byte and
  // F7 after them make 292, which fills the transmit buffer exactly.
  const Bytes largest(CProgDump::kMaxProgramSize, 0x5A);
  ASSERT_EQ(Download(largest, 7, 49), Protocol::ProgDump::Success);
  EXPECT_EQ(m_port.m_sent[1].size(), CTransmitBase::kTransmitBufferSize);
  EXPECT_EQ(m_port.m_sent[1], DataFrame(0x47, 49, 2, largest));
}

TEST_F(ProgDumpOnRecordingPort, AProgramLargerThanOneFrameIsRefusedBeforeAnythingIsWritten) {
  // One byte more is 1968 bits and needs 282 seven-bit bytes, two more than fit.
  const Bytes tooLarge(CProgDump::kMaxProgramSize + 1, 0x11);
  EXPECT_EQ(Download(tooLarge), Protocol::ProgDump::Error);
  EXPECT_TRUE(m_port.m_sent.empty());
  EXPECT_FALSE(m_client.IsRunning());
  EXPECT_EQ(m_client.GetDetailedResultString(), "Program too large (246 bytes, max is 245)");
  // Nothing is pending: no report comes, and the next request is taken.
  RunEventLoopFor(milliseconds(600));
  EXPECT_TRUE(m_sink.m_reports.empty());
  EXPECT_EQ(Upload(), Protocol::ProgDump::Success);
}

TEST_F(ProgDumpOnRecordingPort, AnEmptyLocationEndsTheUploadWithoutData) {
  ASSERT_EQ(Upload(), Protocol::ProgDump::Success);
  m_port.Receive(kEmptyAck05);
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  EXPECT_EQ(m_sink.m_reports[0].kind, "done");
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::Success);
}

TEST_F(ProgDumpOnRecordingPort, AcknowledgementCodes) {
  // The same code can mean opposite things by direction. Code 0 confirms a store but gives an
  // upload no program, so there it is an error; code 1 is a normal end for an upload and a failure
  // for a download.
  struct SCase {
    bool upload;
    unsigned char code;
    EResult result;
    const char* detail;  // null: left as it was
  };
  const SCase cases[] = {
      {true, 0, Protocol::ProgDump::Error, nullptr},
      {true, 1, Protocol::ProgDump::Success, nullptr},
      {true, 2, Protocol::ProgDump::Error, "Memory is protected"},
      {true, 3, Protocol::ProgDump::Error, "Checksum error"},
      {true, 5, Protocol::ProgDump::Error, "Read error"},
      {true, 0x7F, Protocol::ProgDump::Error, "Unknown error"},
      {false, 0, Protocol::ProgDump::Success, nullptr},
      {false, 1, Protocol::ProgDump::Error, "File does not exist"},
      {false, 2, Protocol::ProgDump::Error, "Memory is protected"},
      {false, 4, Protocol::ProgDump::Error, "Write error"},
      {false, 6, Protocol::ProgDump::Error, "Unknown error"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.upload ? "upload" : "download") + " code " + std::to_string(c.code));
    // Each case expects exactly one report, so those of the case before must go.
    m_sink.m_reports.clear();
    // Leave a known detail text behind: a refusal's.
    ASSERT_EQ(Download(Bytes(300)), Protocol::ProgDump::Error);

    // Both directions use bank 0, location 5 by default, so the one acknowledgement below matches
    // either.
    ASSERT_EQ(c.upload ? Upload() : Download(), Protocol::ProgDump::Success);
    m_port.Receive(AckFrame(0x40, 5, c.code));
    ASSERT_EQ(m_sink.m_reports.size(), 1u);
    EXPECT_EQ(m_sink.m_reports[0].kind, "done");
    EXPECT_EQ(m_sink.m_reports[0].result, c.result);
    // Where the detail is null, the 300-byte refusal's text must still be there: those outcomes
    // don't touch the detail, not even the upload's error for code 0.
    EXPECT_EQ(m_client.GetDetailedResultString(),
              c.detail ? c.detail : "Program too large (300 bytes, max is 245)");
    EXPECT_FALSE(m_client.IsRunning());
  }
}

TEST_F(ProgDumpOnRecordingPort, OneOperationAtATime) {
  ASSERT_EQ(Download(), Protocol::ProgDump::Success);
  // Busy comes back from the call itself. It sends nothing and makes no report, and the pending
  // download can still be acknowledged afterwards.
  EXPECT_EQ(Upload(), Protocol::ProgDump::Busy);
  EXPECT_EQ(Download(), Protocol::ProgDump::Busy);
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  m_port.Receive(AckFrame(0x40, 5, 0));

  ASSERT_EQ(Upload(), Protocol::ProgDump::Success);
  EXPECT_EQ(Download(), Protocol::ProgDump::Busy);
  EXPECT_EQ(Upload(), Protocol::ProgDump::Busy);
  EXPECT_EQ(m_port.m_sent.size(), 2u);
}

TEST_F(ProgDumpOnRecordingPort, TimeoutsEndTheOperationOnceAndFreeTheClient) {
  ASSERT_EQ(Upload(), Protocol::ProgDump::Success);
  // The client gives up after 400 ms; the 5000 ms are only a limit so that a failing test ends.
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_reports.empty(); }, milliseconds(5000)));
  // Longer than one more time-out, so a timer left running would show up as a second report.
  RunEventLoopFor(milliseconds(600));
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  // A time-out is reported through the callback of the request's own direction: "data" without
  // bytes for an upload, "done" for a download.
  EXPECT_EQ(m_sink.m_reports[0].kind, "data");
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::NoReply);
  EXPECT_TRUE(m_sink.m_reports[0].data.empty());
  EXPECT_EQ(m_client.GetDetailedResultString(), "No reply from drum");

  ASSERT_EQ(Download(), Protocol::ProgDump::Success);
  ASSERT_TRUE(RunEventLoopUntil([&] { return m_sink.m_reports.size() == 2; }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_reports[1].kind, "done");
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::NoReply);

  // A late answer to an ended operation is no answer to anything.
  m_port.Receive(AckFrame(0x40, 5, 0));
  m_port.Receive(kData05);
  EXPECT_EQ(m_sink.m_reports.size(), 2u);
}

// A message of the wrong kind must not stop the reply timer: the pending
// operation would never end.
TEST_F(ProgDumpOnRecordingPort, AMessageThatAnswersNothingPendingLeavesTheOperationRunning) {
  ASSERT_EQ(Download(), Protocol::ProgDump::Success);
  // A data message can't answer a download, even for the same bank and location. The
  // acknowledgement that follows must still find the operation pending.
  m_port.Receive(kData05);
  EXPECT_TRUE(m_sink.m_reports.empty());
  EXPECT_TRUE(m_client.IsRunning());
  m_port.Receive(AckFrame(0x40, 5, 0));
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::Success);

  // Without its answer, the download still ends in the time-out.
  ASSERT_EQ(Download(), Protocol::ProgDump::Success);
  m_port.Receive(kData05);
  ASSERT_TRUE(RunEventLoopUntil([&] { return m_sink.m_reports.size() == 2; }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_reports[1].kind, "done");
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::NoReply);

  // The late answer to another request, or one for another bank, answers
  // nothing either: no program is taken for the wrong location.
  m_sink.m_reports.clear();
  ASSERT_EQ(Upload(0, 5), Protocol::ProgDump::Success);
  // Each of these three misses in one respect: location 4 instead of 5, bank code 0x41 instead of
  // 0x40, and an acknowledgement for location 6.
  m_port.Receive(DataFrame(0x40, 4, 1, {1, 2, 3, 4, 5, 6, 7}));
  m_port.Receive(DataFrame(0x41, 5, 1, {1, 2, 3, 4, 5, 6, 7}));
  m_port.Receive(AckFrame(0x40, 6, 1));
  EXPECT_TRUE(m_sink.m_reports.empty());
  EXPECT_TRUE(m_client.IsRunning());
  m_port.Receive(kData05);
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  EXPECT_EQ(m_sink.m_reports[0].program, 5u);
  EXPECT_EQ(m_sink.m_reports[0].data, kProgram05);

  // Bank 3 becomes code 0x43, so only an acknowledgement for 0x43 and 17 counts. The first one
  // below has the wrong location, the second the wrong bank.
  ASSERT_EQ(Download(kProgram05, 3, 17), Protocol::ProgDump::Success);
  m_port.Receive(AckFrame(0x43, 16, 0));
  m_port.Receive(AckFrame(0x40, 17, 0));
  EXPECT_EQ(m_sink.m_reports.size(), 1u);
  // A refusal is an answer like any other: it matches the request and ends the download, with
  // Error.
  m_port.Receive(AckFrame(0x43, 17, 2));
  ASSERT_EQ(m_sink.m_reports.size(), 2u);
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::Error);

  // Idle: both kinds are dropped.
  m_port.Receive(kData05);
  m_port.Receive(AckFrame(0x40, 5, 2));
  RunEventLoopFor(milliseconds(600));
  EXPECT_EQ(m_sink.m_reports.size(), 2u);
}

// A damaged frame of the drum's maker while a request is pending was most
// likely its answer: the request goes again at once, the same frame. A
// repeated store writes the same data into the same location.
TEST_F(ProgDumpOnRecordingPort, ADamagedAnswerMakesTheRequestGoAgainAtOnce) {
  // Flips the lowest bit of the byte before F7, the check byte. It stays below 0x80, so the frame
  // is still well formed as MIDI and fails only its check.
  const auto damaged = [](Bytes frame) {
    frame[frame.size() - 2] ^= 0x01;
    return frame;
  };
  // The repeat count runs from here over all requests of the run: one repeat for the upload and
  // one for the download give the 2 checked below.
  m_client.BeginRun();
  ASSERT_EQ(Upload(), Protocol::ProgDump::Success);
  m_port.Receive(damaged(kData05));
  EXPECT_EQ(m_port.m_sent, (std::vector<Bytes>{kQuery05, kQuery05}));
  // The damaged frame itself is not reported; the operation stays pending and ends with the intact
  // answer.
  EXPECT_TRUE(m_sink.m_reports.empty());
  m_port.Receive(kData05);
  ASSERT_EQ(m_sink.m_reports.size(), 1u);
  EXPECT_EQ(m_sink.m_reports[0].data, kProgram05);

  ASSERT_EQ(Download(), Protocol::ProgDump::Success);
  m_port.Receive(damaged(AckFrame(0x40, 5, 0)));
  EXPECT_EQ(m_port.m_sent, (std::vector<Bytes>{kQuery05, kQuery05, kData05, kData05}));
  m_port.Receive(AckFrame(0x40, 5, 0));
  ASSERT_EQ(m_sink.m_reports.size(), 2u);
  EXPECT_EQ(m_sink.m_reports[1].kind, "done");
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::Success);
  EXPECT_EQ(m_client.GetRepeatCount(), 2u);

  // With nothing pending a damaged frame sends nothing.
  m_port.Receive(damaged(AckFrame(0x40, 5, 0)));
  EXPECT_EQ(m_port.m_sent.size(), 4u);
}

// A request without an answer in time goes again only when the drum has
// answered an earlier one of the same run, at most twice; a run begins
// without an answer.
TEST_F(ProgDumpOnRecordingPort, AnUnansweredRequestGoesAgainOnlyWhenTheRunHadAnAnswer) {
  // No answer has come in this run, so the first time-out is final: one send, no repeats.
  m_client.BeginRun();
  ASSERT_EQ(Upload(0, 5), Protocol::ProgDump::Success);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_sink.m_reports.empty(); }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::NoReply);
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_client.GetRepeatCount(), 0u);

  m_sink.m_reports.clear();
  m_port.m_sent.clear();
  m_client.BeginRun();
  ASSERT_EQ(Upload(0, 5), Protocol::ProgDump::Success);
  // The acknowledgement of an empty location counts as an answer too, which is what allows the
  // next request to be repeated.
  m_port.Receive(kEmptyAck05);
  ASSERT_EQ(Upload(0, 6), Protocol::ProgDump::Success);
  // Location 6 is sent three times with 400 ms of waiting each, so its single NoReply report comes
  // after about 1200 ms, well inside the limit.
  ASSERT_TRUE(RunEventLoopUntil([&] { return m_sink.m_reports.size() == 2; }, milliseconds(5000)));
  EXPECT_EQ(m_sink.m_reports[1].kind, "data");
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::NoReply);
  EXPECT_EQ(m_client.GetDetailedResultString(), "No reply from drum");
  const Bytes query06 = MIDIFrame(8, 3, 7, {0x40, 6});
  EXPECT_EQ(m_port.m_sent, (std::vector<Bytes>{kQuery05, query06, query06, query06}));
  EXPECT_EQ(m_client.GetRepeatCount(), 2u);
  // Each send again was reported as it went, before the operation's end.
  EXPECT_EQ(m_sink.m_repeats, (std::vector<std::pair<unsigned, unsigned>>{{2, 3}, {3, 3}}));

  m_port.m_sent.clear();
  // The new run forgets the earlier answer and sets the repeat count back to 0. The sink's repeats
  // are not cleared, so their unchanged size of 2 shows that none was added.
  m_client.BeginRun();
  ASSERT_EQ(Upload(0, 7), Protocol::ProgDump::Success);
  ASSERT_TRUE(RunEventLoopUntil([&] { return m_sink.m_reports.size() == 3; }, milliseconds(5000)));
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_sink.m_repeats.size(), 2u);
  EXPECT_EQ(m_client.GetRepeatCount(), 0u);
}

TEST_F(ProgDumpOnRecordingPort, TheSinkMayStartTheNextOperationFromItsReport) {
  // The client must be idle before it calls the sink, or the upload started here would return
  // Busy. The first report starts location 1, the second location 2, and the third starts nothing,
  // which ends the chain.
  m_sink.m_then = [&] {
    if (m_sink.m_reports.size() < 3) {
      EXPECT_EQ(Upload(0, static_cast<unsigned>(m_sink.m_reports.size())),
                Protocol::ProgDump::Success);
    }
  };
  ASSERT_EQ(Upload(0, 0), Protocol::ProgDump::Success);
  // The answers alternate between data and acknowledgement, so the restart is tried from both
  // callbacks.
  m_port.Receive(DataFrame(0x40, 0, 0, {1, 2, 3, 4, 5, 6, 7}));
  m_port.Receive(AckFrame(0x40, 1, 1));
  m_port.Receive(DataFrame(0x40, 2, 0, {}));
  EXPECT_EQ(m_sink.m_reports.size(), 3u);
  EXPECT_EQ(m_port.m_sent.size(), 3u);
}

TEST(ProgDumpTexts, ResultsAndAcknowledgementCodes) {
  EXPECT_EQ(CProgDump::GetResultString(Protocol::ProgDump::Success), "Success");
  EXPECT_EQ(CProgDump::GetResultString(Protocol::ProgDump::Error), "Error");
  EXPECT_EQ(CProgDump::GetResultString(Protocol::ProgDump::NoReply), "No reply");
  EXPECT_EQ(CProgDump::GetResultString(Protocol::ProgDump::Busy), "Busy");
  // A value outside the enumeration falls back to "Error".
  EXPECT_EQ(CProgDump::GetResultString(static_cast<EResult>(9)), "Error");
  // The index is the acknowledgement code; 6 stands for the codes without a text of their own.
  const char* const codes[] = {"Success",        "File does not exist", "Memory is protected",
                               "Checksum error", "Write error",         "Read error",
                               "Unknown error"};
  for (unsigned code = 0; code < 7; ++code) {
    EXPECT_EQ(
        CProgDump::GetProtocolResultString(static_cast<Quor::Protocol::ProgDump::EResult>(code)),
        codes[code]);
  }
  EXPECT_EQ(CProgDump::TranslateBank(0), 0x40u);
  EXPECT_EQ(CProgDump::TranslateBank(7), 0x47u);
  // The bank's higher bits are dropped and 0x40 is set rather than added: 0x141 already has that
  // bit, and adding would carry it away.
  EXPECT_EQ(CProgDump::TranslateBank(0x141), 0x41u);
}

// Through the whole MIDI path to the emulated drum and back.
class ProgDumpOnBuiltinDrum : public ::testing::Test {
protected:
  // The count is the total since the fixture was built, not the number of new reports, so a second
  // operation waits for 2. Returns false if they don't come within five seconds.
  bool WaitForReport(size_t count = 1) {
    return RunEventLoopUntil([&] { return m_sink.m_reports.size() >= count; }, milliseconds(5000));
  }

  TamvexTest::CBuiltinConnection m_connection;
  CRecordingSink m_sink;
  // Built last because it takes the connection's port and the sink.
  CProgDump m_client{m_connection.Port(), m_sink, 500};
};

TEST_F(ProgDumpOnBuiltinDrum, UploadsAStoredProgramAndAnEmptyLocation) {
  Emulator::SProgram expected;
  // Gives what the emulated drum holds at this location, so the upload is compared with the source
  // of the data and not with a copied constant.
  ASSERT_TRUE(Emulator::CMemory::MakeDemoProgram(1, 7, &expected));
  ASSERT_EQ(m_client.ProgramUploadAsync(1, 7), Protocol::ProgDump::Success);
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::Success);
  EXPECT_EQ(m_sink.m_reports[0].bank, 0x41u);
  EXPECT_EQ(m_sink.m_reports[0].extra, expected.extra);
  EXPECT_EQ(m_sink.m_reports[0].data, expected.data);

  // Location 5 of bank 0 is one the demonstration leaves empty.
  Emulator::SProgram none;
  ASSERT_FALSE(Emulator::CMemory::MakeDemoProgram(0, 5, &none));
  ASSERT_EQ(m_client.ProgramUploadAsync(0, 5), Protocol::ProgDump::Success);
  ASSERT_TRUE(WaitForReport(2));
  EXPECT_EQ(m_sink.m_reports[1].kind, "done");
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::Success);
}

TEST_F(ProgDumpOnBuiltinDrum, DownloadsStoreIntoTheLocationUnlessTheMemoryIsProtected) {
  // The largest size that a frame can carry, so the longest message passes through the whole path.
  const Bytes program(245, 0x3C);
  ASSERT_EQ(m_client.ProgramDownloadAsync(program.data(), 245, 9, 6, 49),
            Protocol::ProgDump::Success);
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::Success);
  // The drum is asked by bank number 6, although the message carried the code 0x46.
  const auto stored = m_connection.Drum().GetProgram(6, 49);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->data, program);
  EXPECT_EQ(stored->extra, 9);

  Emulator::SSettings settings;
  settings.memoryProtected = true;
  m_connection.Drum().Configure(settings);
  // Taken after the setting is changed and before the download. Comparing the whole result
  // afterwards shows that the refused store changed nothing, whether or not the location held a
  // program.
  const auto before = m_connection.Drum().GetProgram(6, 48);
  ASSERT_EQ(m_client.ProgramDownloadAsync(program.data(), 7, 1, 6, 48),
            Protocol::ProgDump::Success);
  ASSERT_TRUE(WaitForReport(2));
  EXPECT_EQ(m_sink.m_reports[1].result, Protocol::ProgDump::Error);
  EXPECT_EQ(m_client.GetDetailedResultString(), "Memory is protected");
  EXPECT_EQ(m_connection.Drum().GetProgram(6, 48), before);
}

TEST_F(ProgDumpOnBuiltinDrum, ASilentDrumEndsTheUploadInTheTimeout) {
  Emulator::SSettings settings;
  // The drum gives no answer to this protocol, so the 500 ms time-out ends the upload. No earlier
  // request was answered, so it isn't repeated.
  settings.silence = Emulator::SSettings::ESilence::kProgDump;
  m_connection.Drum().Configure(settings);
  ASSERT_EQ(m_client.ProgramUploadAsync(0, 0), Protocol::ProgDump::Success);
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(m_sink.m_reports[0].kind, "data");
  EXPECT_EQ(m_sink.m_reports[0].result, Protocol::ProgDump::NoReply);
}

}  // namespace
