#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>
#include <wx/thread.h>

#include "emulator/BuiltinDevice.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/MIDICapsBase.h"
#include "ivra/midi/MIDIDevice.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"
#include "ivra/midi/MIDIService.h"
#include "ivra/midi/PortWatch.h"
#include "ivra/midi/Stream.h"
#include "support/ConsoleEventLoop.h"
#include "support/DrumProcess.h"
#include "support/JackPeer.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"

namespace {

using namespace std::chrono_literals;
using Ivra::MIDI::CEventPorts;
using Ivra::MIDI::CStream;
using Ivra::MIDI::CStreamSpec;
using Ivra::MIDI::EPortChange;
using TamvexTest::CDrumProcess;
using TamvexTest::RunEventLoopUntil;

// One port event as the handler saw it.
struct SChange {
  EPortChange change;
  bool source;
  std::string name;
  std::string oldName;
  bool operator==(const SChange& other) const {
    return change == other.change && source == other.source && name == other.name &&
           oldName == other.oldName;
  }
};

std::ostream& operator<<(std::ostream& out, const SChange& c) {
  const char* what = c.change == EPortChange::kAdded     ? "added"
                     : c.change == EPortChange::kRemoved ? "removed"
                                                         : "renamed";
  return out << what << (c.source ? " source " : " destination ") << c.name
             << (c.oldName.empty() ? "" : " from " + c.oldName);
}

class CPortRecorder : public wxEvtHandler {
public:
  CPortRecorder() {
    Bind(Ivra::MIDI::wxEVT_MIDI_PORTS, [this](CEventPorts& event) {
      offMainThread = offMainThread || !wxThread::IsMain();
      changes.push_back({event.GetChange(), event.IsSource(), event.GetName().utf8_string(),
                         event.GetOldName().utf8_string()});
    });
  }
  bool Has(const SChange& change) const {
    return std::find(changes.begin(), changes.end(), change) != changes.end();
  }
  // Whether any event names a port of that client.
  bool Names(const std::string& client) const {
    return std::any_of(changes.begin(), changes.end(), [&](const SChange& c) {
      return c.name.rfind(client + ":", 0) == 0 || c.oldName.rfind(client + ":", 0) == 0;
    });
  }
  std::vector<SChange> changes;
  bool offMainThread = false;
};

std::vector<std::string> ListedSources() {
  std::vector<std::string> names;
  const int count = Ivra::MIDI::CMIDIIn::GetNumDevs();
  for (int i = 0; i < count; ++i) {
    Ivra::MIDI::CMIDICapsBase caps;
    if (Ivra::MIDI::CMIDIIn::GetDevCaps(static_cast<unsigned>(i), &caps)) {
      names.push_back(caps.GetName().data());
    }
  }
  return names;
}

class CJackPortWatch : public testing::Test {
protected:
  void SetUp() override {
    TAMVEX_REQUIRE_JACK();
    ASSERT_TRUE(Emulator::InstallBuiltinDevice());
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
    ASSERT_TRUE(m_watch.IsOk());
  }

  // Runs the main loop until the recorder has seen every one of them.
  bool WaitFor(const CPortRecorder& recorder, const std::vector<SChange>& expected) {
    return RunEventLoopUntil(
        [&] {
          return std::all_of(expected.begin(), expected.end(),
                             [&](const SChange& c) { return recorder.Has(c); });
        },
        10s);
  }

  TamvexTest::CJackWatch m_watch;
};

// The drum's client stopped and started again under the watch: its two
// ports go and come back, each direction told apart, on the main thread.
// (The second drum has a name of its own: jackd 1.9.21 may refuse or stall
// a client whose name comes back while the server still tells others of its
// last holder.)
TEST_F(CJackPortWatch, TheDrumsPortsComeAndGoAsItStopsAndStarts) {
  CPortRecorder recorder;
  Ivra::MIDI::CPortWatch watch(recorder);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first start" : "started again");
    const std::string name = CDrumProcess::UniqueName("tvx-watched");
    const std::vector<SChange> came = {{EPortChange::kAdded, true, name + ":out", ""},
                                       {EPortChange::kAdded, false, name + ":in", ""}};
    const std::vector<SChange> went = {{EPortChange::kRemoved, true, name + ":out", ""},
                                       {EPortChange::kRemoved, false, name + ":in", ""}};
    CDrumProcess drum;
    ASSERT_TRUE(drum.Start({"--midi-api", "jack", "--name", name})) << drum.GetError();
    EXPECT_TRUE(WaitFor(recorder, came)) << testing::PrintToString(recorder.changes);
    EXPECT_EQ(0, drum.Stop());
    EXPECT_TRUE(WaitFor(recorder, went)) << testing::PrintToString(recorder.changes);
    // Each once: first both come, then both go.
    ASSERT_EQ(recorder.changes.size(), 4u) << testing::PrintToString(recorder.changes);
    EXPECT_TRUE(
        std::is_permutation(recorder.changes.begin(), recorder.changes.begin() + 2, came.begin()));
    EXPECT_TRUE(
        std::is_permutation(recorder.changes.begin() + 2, recorder.changes.end(), went.begin()));
    recorder.changes.clear();
  }
  EXPECT_FALSE(recorder.offMainThread);
}

// A peer renames its port: one kRenamed with both names, and the listing has
// the new name in the old one's place.
TEST_F(CJackPortWatch, ARenamedPortArrivesAsRenamed) {
  if (TamvexTest::OnPipeWire()) {
    GTEST_SKIP() << "pipewire-jack 0.3.65 shows no other client a port's new name";
  }
  CPortRecorder recorder;
  Ivra::MIDI::CPortWatch watch(recorder);
  TamvexTest::CJackPeer peer(CDrumProcess::UniqueName("tvx-renamed"));
  ASSERT_TRUE(peer.IsOk());
  const std::string before = peer.OutName();
  // Both of the peer's ports told first: a rename that comes while the
  // service lists for an earlier change reads as a port gone and one come.
  ASSERT_TRUE(WaitFor(recorder, {{EPortChange::kAdded, true, before, ""},
                                 {EPortChange::kAdded, false, peer.InName(), ""}}));
  recorder.changes.clear();
  ASSERT_TRUE(peer.RenameOut("renamed"));
  const SChange renamed{EPortChange::kRenamed, true, peer.OutName(), before};
  EXPECT_TRUE(WaitFor(recorder, {renamed})) << testing::PrintToString(recorder.changes);
  EXPECT_EQ(recorder.changes, std::vector<SChange>{renamed});
  const std::vector<std::string> listed = ListedSources();
  EXPECT_NE(std::find(listed.begin(), listed.end(), peer.OutName()), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), before), listed.end());
}

// A client that leaves the graph (as a program does before it closes, or
// while it changes its settings): nothing can be connected to its ports, and
// they are told as gone at once, though jackd lists them until the client
// has closed; they come back with the client, and go when it closes.
TEST_F(CJackPortWatch, APortOfAClientOutOfTheGraphIsToldGoneUntilItComesBack) {
  CPortRecorder recorder;
  Ivra::MIDI::CPortWatch watch(recorder);
  auto peer = std::make_unique<TamvexTest::CJackPeer>(CDrumProcess::UniqueName("tvx-leaving"));
  ASSERT_TRUE(peer->IsOk());
  const std::string out = peer->OutName();
  const std::string in = peer->InName();
  const std::vector<SChange> came = {{EPortChange::kAdded, true, out, ""},
                                     {EPortChange::kAdded, false, in, ""}};
  const std::vector<SChange> went = {{EPortChange::kRemoved, true, out, ""},
                                     {EPortChange::kRemoved, false, in, ""}};
  const auto listed = [&] {
    const std::vector<std::string> sources = ListedSources();
    return std::find(sources.begin(), sources.end(), out) != sources.end();
  };
  ASSERT_TRUE(WaitFor(recorder, came));
  recorder.changes.clear();

  // pipewire-jack keeps the ports of a client out of the graph in its
  // graph, and tells nobody of them: there, only the close is a change.
  if (!TamvexTest::OnPipeWire()) {
    ASSERT_TRUE(peer->LeaveGraph());
    EXPECT_TRUE(WaitFor(recorder, went)) << testing::PrintToString(recorder.changes);
    EXPECT_FALSE(listed());
    recorder.changes.clear();

    ASSERT_TRUE(peer->JoinGraph());
    EXPECT_TRUE(WaitFor(recorder, came)) << testing::PrintToString(recorder.changes);
    EXPECT_TRUE(listed());
    recorder.changes.clear();
  }

  peer.reset();
  EXPECT_TRUE(WaitFor(recorder, went)) << testing::PrintToString(recorder.changes);
  EXPECT_FALSE(listed());
}

// Our own ports, registered as a stream opens, are neither listed nor told
// of; a peer that comes after them is, so they would have been told first.
TEST_F(CJackPortWatch, OurOwnPortsAreNotListedOrAnnounced) {
  CPortRecorder recorder;
  Ivra::MIDI::CPortWatch watch(recorder);
  TamvexTest::CJackPeer peer(CDrumProcess::UniqueName("tvx-own"));
  ASSERT_TRUE(peer.IsOk());
  CStream stream(CStreamSpec(peer.OutName().c_str(), peer.InName().c_str(), 8, 2048), nullptr, 1);
  ASSERT_TRUE(stream.IsOpen()) << stream.GetOpenFailure();
  TamvexTest::CJackPeer later(CDrumProcess::UniqueName("tvx-later"));
  ASSERT_TRUE(later.IsOk());
  ASSERT_TRUE(WaitFor(recorder, {{EPortChange::kAdded, true, later.OutName(), ""}}));
  const std::string own = Ivra::MIDI::GetMIDIClientName();
  EXPECT_EQ(m_watch.Ports("^" + own + ":").size(), 2u) << "the stream's ports are there";
  EXPECT_FALSE(recorder.Names(own)) << testing::PrintToString(recorder.changes);
  for (const std::string& name : ListedSources()) {
    EXPECT_NE(0u, name.rfind(own + ":", 0)) << name;
  }
}

// A client that has our name already: on jackd ours gets the server's
// suffix; the other one's ports stay listed, as another program's.
TEST_F(CJackPortWatch, AClientNameTakenGetsASuffixAndTheOtherStaysListed) {
  const std::string saved = Ivra::MIDI::GetMIDIClientName();
  const std::string name = CDrumProcess::UniqueName("tvx-taken");
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  ASSERT_TRUE(Ivra::MIDI::SetMIDIClientName(name));
  {
    TamvexTest::CJackPeer other(name);
    ASSERT_TRUE(other.IsOk());
    ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kJack));
    const std::vector<std::string> listed = ListedSources();
    EXPECT_NE(std::find(listed.begin(), listed.end(), other.OutName()), listed.end());
    CStream stream(CStreamSpec(other.OutName().c_str(), other.InName().c_str(), 8, 2048), nullptr,
                   1);
    EXPECT_TRUE(stream.IsOpen()) << stream.GetOpenFailure();
    // jackd gives ours a suffix; PipeWire lets both have the name.
    const std::vector<std::string> ours = m_watch.Ports("^" + name + "-[^:]+:(in|out)$");
    EXPECT_EQ(ours.size(), TamvexTest::OnPipeWire() ? 0u : 2u)
        << testing::PrintToString(m_watch.Ports("^" + name));
    EXPECT_TRUE(stream.GetOpenFailure().empty());
    // Either way the other's ports stay listed, ours not.
    const std::vector<std::string> after = ListedSources();
    EXPECT_EQ(std::count(after.begin(), after.end(), other.OutName()), 1);
  }
  ASSERT_TRUE(Ivra::MIDI::SelectMIDIApi(Ivra::MIDI::EMIDIApi::kBuiltin));
  EXPECT_TRUE(Ivra::MIDI::SetMIDIClientName(saved));
}

// Other clients come and go with their ports the whole time while streams
// open the drum's ports by name: every open finds them. (A port looked up
// by its place in one listing and opened from another missed them.) The
// passing clients are drums in processes of their own, killed rather than
// stopped: libjack 1.9.21 may crash a process whose client closes while
// notices of other clients keep coming (see ivra/midi/JackClient.h), and
// the opens here send a stream of them. A passing drum that does not start
// (the same fault in its start-up probe) is not counted.
TEST_F(CJackPortWatch, PortsOpenByNameWhileOtherClientsComeAndGo) {
  TamvexTest::CJackPeer drum(CDrumProcess::UniqueName("tvx-looked-up"));
  ASSERT_TRUE(drum.IsOk());
  std::atomic<bool> stop{false};
  std::atomic<unsigned> churned{0};
  std::thread churn([&] {
    while (!stop.load()) {
      CDrumProcess passing;
      if (passing.Start(
              {"--midi-api", "jack", "--name", CDrumProcess::UniqueName("tvx-passing")})) {
        passing.Kill();
        ++churned;
      }
    }
  });
  // Forty opens at least, and on until five clients have come and gone.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int opens = 0;
  while ((opens < 40 || churned.load() < 5) && std::chrono::steady_clock::now() < deadline) {
    CStream stream(CStreamSpec(drum.OutName().c_str(), drum.InName().c_str(), 8, 2048), nullptr, 1);
    EXPECT_TRUE(stream.GetOpenFailure().empty())
        << stream.GetOpenFailure() << " (open " << opens << ")";
    EXPECT_GE(Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIIn>(drum.OutName().c_str(), nullptr), 0);
    EXPECT_GE(Ivra::MIDI::FindDevice<Ivra::MIDI::CMIDIOut>(drum.InName().c_str(), nullptr), 0);
    ++opens;
  }
  stop.store(true);
  churn.join();
  EXPECT_GE(churned.load(), 5u) << "other clients came and went meanwhile, in " << opens
                                << " opens";
}

// A port that is not there, by name and reason; a port that is there but
// refuses the connection (an input named as our input) by JACK's words.
TEST_F(CJackPortWatch, APortThatDoesNotOpenIsNamedWithTheReason) {
  TamvexTest::CJackPeer peer(CDrumProcess::UniqueName("tvx-refuse"));
  ASSERT_TRUE(peer.IsOk());
  CStream gone(CStreamSpec("tvx-nobody:out", peer.InName().c_str(), 8, 2048), nullptr, 1);
  EXPECT_EQ(gone.GetOpenFailure(), "MIDI input \"tvx-nobody:out\" cannot be opened: no such port");
  CStream both(CStreamSpec("tvx-nobody:out", "tvx-nobody:in", 8, 2048), nullptr, 1);
  EXPECT_FALSE(both.IsOpen());
  EXPECT_EQ(both.GetOpenFailure(),
            "MIDI input \"tvx-nobody:out\" cannot be opened: no such port\n"
            "MIDI output \"tvx-nobody:in\" cannot be opened: no such port");
  // The peer's input is no source: it is not listed as one, so not found.
  CStream wrong(CStreamSpec(peer.InName().c_str(), "", 8, 2048), nullptr, 1);
  EXPECT_EQ(wrong.GetOpenFailure(),
            "MIDI input \"" + peer.InName() + "\" cannot be opened: no such port");
}

}  // namespace
