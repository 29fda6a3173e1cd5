// A connection to the drum: the port pair, the start of the handshake, and
// what its end means for the window and for tamvex-cli.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection/Connection.h"
#include "connection/Texts.h"
#include "emulator/BuiltinDevice.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/Stream.h"
#include "ivra/midi/StreamSpec.h"
#include "protocol/Ctrl.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "support/ConsoleEventLoop.h"
#include "support/SendThrough.h"
#include "support/protocol/RecordingPortMIDI.h"
#include "support/quor/Frames.h"
#include "support/quor/RecordingCtrl.h"
#include "support/transfer/RecordingProgress.h"

namespace {

using namespace std::chrono_literals;
using Protocol::ICtrl;
using TamvexTest::Bytes;
using TamvexTest::MIDIFrame;

// Stands in for the window that listens to the client. The client is handed a reference to it, so
// each test declares the sink before the client and thus destroys it after.
class CSink : public ICtrl {
public:
  void Ctrl_OnDone(EResult result) override { m_results.push_back(result); }
  // One entry per finished operation, in order. Comparing the whole vector therefore also catches
  // a result that is reported twice.
  std::vector<EResult> m_results;
};

// Result 0, version 0x0123, build 0x0456.
const Bytes kRpyVersionSpec = MIDIFrame(7, 0, 7, {0x00, 0x00, 0x48, 0x60, 0x02, 0x15, 0x40});

// The drum's protocol list: pairs of identifier and version.
Bytes RpyProtocol(const Bytes& entries) {
  // The count is of pairs, not bytes: the entries {07, 00, 08, 03} are four bytes and give the
  // payload 02 07 00 08 03. An odd number of entries would lose its last byte from the count.
  Bytes payload = {static_cast<unsigned char>(entries.size() / 2)};
  payload.insert(payload.end(), entries.begin(), entries.end());
  return MIDIFrame(7, 0, 3, payload);
}

// No reply is delivered here, so the test sees just the first step: one status text and one query
// on the wire. The replies that follow are covered by the next test.
TEST(Connection, StartingTheHandshakeShowsItsTextAndSendsTheFirstQuery) {
  TamvexTest::CRecordingPortMIDI port;
  CSink sink;
  TamvexTest::CRecordingProgress progress;
  Connection::SSettings settings;
  // A value unlikely to be a default, so that finding it in the client shows that the settings
  // were passed on.
  settings.replyTimeout = 250;
  const std::unique_ptr<Protocol::CCtrl> ctrl =
      Connection::CreateControlClient(port, sink, settings);
  // The client must be on the port before the handshake starts, since replies reach it through the
  // port.
  ASSERT_TRUE(port.IsProtocolHandlerRegistered(ctrl.get()));
  EXPECT_EQ(ctrl->GetReplyTimeout(), 250u);
  Connection::StartHandshake(*ctrl, progress);
  EXPECT_EQ(progress.m_status, std::vector<std::string>{"Handshaking..."});
  // Stops the test if nothing was sent, because the next line reads the first element.
  ASSERT_EQ(port.m_sent.size(), 1u);
  EXPECT_EQ(port.m_sent[0], MIDIFrame(7, 0, 6, {0x00}));
  // The handshake is still waiting for its reply, so its timer is ended by hand before the client,
  // the sink and the port go away.
  ctrl->StopTimer();
}

// Judge takes the result as an argument and the protocol list from the client. That lets a missing
// reply or an unknown result value be tried without waiting for a timeout. The program dump
// version decides the fit: 3 fits, 4 and 9 are too new, 2 or none at all is too old.
TEST(Connection, EachEndOfTheHandshakeIsJudgedAndWorded) {
  struct SCase {
    const char* what;
    ICtrl::EResult result;
    Bytes protocols;  // empty: the handshake did not get that far
    // Tells a drum that answered from one that did not. It is true for a drum that is too old or
    // too new as well, where only fit is false.
    bool answered;
    bool fit;
    const char* text;
  };
  const SCase cases[] = {
      {"program dump in version 3", ICtrl::Success, RpyProtocol({0x07, 0x00, 0x08, 0x03}), true,
       true, "Ready to roll"},
      {"program dump in version 4, newer", ICtrl::Success, RpyProtocol({0x07, 0x00, 0x08, 0x04}),
       true, false,
       "The OS in your drum is newer than this manager. Please update Tamvex Manager."},
      {"program dump in version 9, newer still", ICtrl::Success,
       RpyProtocol({0x07, 0x00, 0x08, 0x09}), true, false,
       "The OS in your drum is newer than this manager. Please update Tamvex Manager."},
      {"program dump in version 2", ICtrl::Success, RpyProtocol({0x08, 0x02}), true, false,
       "The OS in your drum is too old. Please upgrade."},
      {"no program dump", ICtrl::Success, RpyProtocol({0x07, 0x00}), true, false,
       "The OS in your drum is too old. Please upgrade."},
      {"no reply",
       ICtrl::NoReply,
       {},
       false,
       false,
       "No reply from drum. Please check MIDI setup."},
      {"a reply out of step",
       ICtrl::Error,
       {},
       false,
       false,
       "Unable to connect to drum: Unknown error"},
      {"a result the client has no name for",
       static_cast<ICtrl::EResult>(7),
       {},
       false,
       false,
       "Unable to connect to drum: Unknown error"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    TamvexTest::CRecordingPortMIDI port;
    CSink sink;
    Protocol::CCtrl ctrl(port, sink);
    // Without a protocol list the client stays as it was built, and the verdict rests on the
    // result alone.
    if (!c.protocols.empty()) {
      // The order matters: the version reply answers the first query, and only then is the
      // protocol list expected. Both together end in a single result.
      ctrl.HandshakeAsync();
      port.Receive(kRpyVersionSpec);
      port.Receive(c.protocols);
      // The handshake itself succeeds even with version 2 or without program dump. Whether the
      // drum suits the manager is left to Judge.
      ASSERT_EQ(sink.m_results, std::vector<ICtrl::EResult>{ICtrl::Success});
    }
    const Connection::SVerdict verdict = Connection::Judge(c.result, ctrl);
    EXPECT_EQ(verdict.answered, c.answered);
    EXPECT_EQ(verdict.fit, c.fit);
    EXPECT_EQ(verdict.text, c.text);
  }
}

// The reply carries the numbers in hex and the text shows them in decimal: 0x0123 is 256 + 32 + 3
// = 291, and 0x0456 is 1024 + 80 + 6 = 1110. With result 3 the text is "unknown", although the
// frame still holds the same version bytes.
TEST(Connection, TheDrumsSoftwareIsWordedFromItsVersionReply) {
  const struct {
    const char* what;
    Bytes reply;  // empty: none came
    const char* text;
  } cases[] = {
      {"before the reply", {}, ""},
      {"version 0x0123, build 0x0456", kRpyVersionSpec, "291 (build 1110)"},
      // Result 3: the drum knows no version.
      {"none known", MIDIFrame(7, 0, 7, {0x03, 0x00, 0x48, 0x60, 0x02, 0x15, 0x40}), "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TamvexTest::CRecordingPortMIDI port;
    CSink sink;
    Protocol::CCtrl ctrl(port, sink);
    ctrl.HandshakeAsync();
    if (!c.reply.empty()) {
      port.Receive(c.reply);
    }
    EXPECT_EQ(Connection::GetDrumSoftwareText(ctrl), c.text);
    // The protocol list is not delivered in any of these cases, so the handshake is still open and
    // its timer has to be stopped.
    ctrl.StopTimer();
  }
}

// The pair is opened onto the adapter, whose protocols then hear the drum.
TEST(Connection, APortPairIsOpenedOntoTheAdapterAndClosedOffIt) {
  // The built-in device has to be installed before its API is selected and a stream is opened on
  // its name. A failure of either step ends the test, as nothing below could work.
  ASSERT_TRUE(Emulator::InstallBuiltinDevice());
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  Ivra::Port::CPortMIDI port;
  TamvexTest::CRecordingCtrl ctrl(port);
  Quor::Protocol::Ctrl::CQryVersionSpec query(ctrl);
  query.SetValue(0);

  std::unique_ptr<Ivra::MIDI::CStream> stream = Connection::OpenPortPair(
      Ivra::MIDI::CStreamSpec(Emulator::kBuiltinDeviceName, Emulator::kBuiltinDeviceName, 8, 2048),
      port);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->IsOpen());
  EXPECT_EQ(Connection::GetOpenProblem(stream.get()), "") << "an open pair serves";
  // A positive result only says that the query went out. The next line runs the event loop until
  // the reply has come back through the adapter, for at most three seconds.
  EXPECT_GT(TamvexTest::SendThrough(query), 0);
  EXPECT_TRUE(TamvexTest::RunEventLoopUntil([&] { return ctrl.m_calls > 0; }, 3s));

  // Takes the stream away from the adapter and resets the caller's pointer, so the same variable
  // can take the next pair.
  Connection::ClosePortPair(port, stream);
  EXPECT_FALSE(stream);
  EXPECT_EQ(TamvexTest::SendThrough(query), -1) << "the adapter has no stream left";

  // Names that match no device give a stream with neither direction open.
  stream =
      Connection::OpenPortPair(Ivra::MIDI::CStreamSpec("No Such In", "No Such Out", 8, 2048), port);
  // A failed opening still gives a stream object, so callers must ask IsOpen and not merely test
  // the pointer.
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream->IsOpen());
  // Why the named ports did not open, or at least that ports are wanted.
  EXPECT_NE(Connection::GetOpenProblem(stream.get()), "");
  // A null stream is allowed and means that no pair has been opened yet.
  EXPECT_EQ(Connection::GetOpenProblem(nullptr), "Please select MIDI ports to get started");
  EXPECT_EQ(TamvexTest::SendThrough(query), -1);
  Connection::ClosePortPair(port, stream);
  // Both pairs, the open one and the failed one, must have given back their MIDI clients.
  EXPECT_EQ(Ivra::MIDI::MIDIGetClientCount(), 0);
}

// The flag picks the direction as the computer sees it: true is the manager's input, even though
// the port is named as an output of the drum.
TEST(Connection, AGonePortAndThePairAreNamedForTheUser) {
  EXPECT_EQ(Connection::GetPortGoneText(true, "tamvex-drum:out"),
            "MIDI input \"tamvex-drum:out\" is gone.");
  EXPECT_EQ(Connection::GetPortGoneText(false, "tamvex-drum:in"),
            "MIDI output \"tamvex-drum:in\" is gone.");

  // The first name is the input and the second the output, the order in which the description
  // lists them.
  const Ivra::MIDI::CStreamSpec pair("tamvex-drum:out", "tamvex-drum:in", 8, 2048);
  EXPECT_EQ(Connection::DescribeConnection("291 (build 1110)", pair),
            "Drum software: 291 (build 1110)\nMIDI in: tamvex-drum:out\nMIDI out: tamvex-drum:in");
  // Not connected: the pair alone; a direction left out says so.
  EXPECT_EQ(Connection::DescribeConnection("", Ivra::MIDI::CStreamSpec("", "Synth:in", 8, 2048)),
            "MIDI in: none\nMIDI out: Synth:in");
  // At first start the store holds its placeholder for a port never chosen.
  EXPECT_EQ(Connection::DescribeConnection(
                "", Ivra::MIDI::CStreamSpec("<no name>", "<no name>", 8, 2048)),
            "MIDI in: none\nMIDI out: none");
}

}  // namespace
