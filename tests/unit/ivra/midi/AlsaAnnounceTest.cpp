/*
 * Replays ALSA sequencer announce events against a decoder and checks which port changes come out.
 * The fixture holds a hand-edited model of the sequencer beside the decoder; a test first changes
 * the model, then sends the event, and the decoder reads the named client back from the model
 * through a callback. The decoder keeps its own listing from one event to the next, so the events
 * within a test build on each other and their order matters. Changes are compared as text, so a
 * mismatch shows readable lines. The last test skips events and compares two whole listings.
 */
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ivra/midi/AlsaAnnounce.h"
#include "support/ivra/AlsaPorts.h"

namespace {

using Ivra::MIDI::EPortChange;
using Ivra::MIDI::Service::CAlsaAnnounce;
using Ivra::MIDI::Service::SAlsaAnnounceEvent;
using Ivra::MIDI::Service::SAlsaPort;
using Ivra::MIDI::Service::SAlsaPortChange;
using TamvexTest::AlsaPort;
using Changes = std::vector<SAlsaPortChange>;

constexpr int kOwnClient = 129;

SAlsaPortChange Added(bool source, const std::string& name) {
  return {EPortChange::kAdded, source, name, {}};
}
SAlsaPortChange Removed(bool source, const std::string& name) {
  return {EPortChange::kRemoved, source, name, {}};
}
// The new name comes first and the old one last, the same order as the fields of the change.
SAlsaPortChange Renamed(bool source, const std::string& name, const std::string& oldName) {
  return {EPortChange::kRenamed, source, name, oldName};
}

// One line for each change, in the order given, so a comparison also checks the order. A rename
// reads: renamed source "Keys:MIDI 1" from "Keys:MIDI". No changes give an empty string, which is
// what the tests for silent events expect.
std::string Text(const Changes& changes) {
  std::string text;
  for (const SAlsaPortChange& c : changes) {
    text += c.change == EPortChange::kAdded     ? "added "
            : c.change == EPortChange::kRemoved ? "removed "
                                                : "renamed ";
    text += (c.source ? "source \"" : "destination \"") + c.name + "\"";
    if (!c.oldName.empty()) {
      text += " from \"" + c.oldName + "\"";
    }
    text += "\n";
  }
  return text;
}

// The sequencer as the recorded events leave it, for the decoder's reads of
// one client; a test changes it between events as the device did.
class CRecordedSequencer {
public:
  explicit CRecordedSequencer(std::vector<SAlsaPort> ports) : m_ports(std::move(ports)) {}

  std::vector<SAlsaPort> Read(int client) const {
    std::vector<SAlsaPort> ports;
    for (const SAlsaPort& port : m_ports) {
      if (port.address.client == client) {
        ports.push_back(port);
      }
    }
    return ports;
  }
  void Add(const SAlsaPort& port) { m_ports.push_back(port); }
  // A negative port drops the whole client, a port number just that one: Remove(20) takes 20:0 and
  // 20:1, while Remove(20, 0) keeps 20:1. Removing what is not there changes nothing.
  void Remove(int client, int port = -1) {
    std::vector<SAlsaPort> kept;
    for (const SAlsaPort& p : m_ports) {
      if (p.address.client != client || (port >= 0 && p.address.port != port)) {
        kept.push_back(p);
      }
    }
    m_ports = kept;
  }
  // The reference points into the vector, so use it before the next Add or Remove. An unknown
  // address throws, which fails the test at the wrong line of its script instead of editing
  // nothing.
  SAlsaPort& At(int client, int port) {
    for (SAlsaPort& p : m_ports) {
      if (p.address.client == client && p.address.port == port) {
        return p;
      }
    }
    throw std::out_of_range("no such port");
  }
  const std::vector<SAlsaPort>& All() const { return m_ports; }

private:
  std::vector<SAlsaPort> m_ports;
};

class AlsaAnnounce : public ::testing::Test {
protected:
  // The decoder starts from the ports already in the model, so these two are never announced as
  // new. One is a plain port, the other our own.
  AlsaAnnounce()
      : m_sequencer({AlsaPort(14, 0, "Midi Through", "Midi Through Port-0"),
                     AlsaPort(kOwnClient, 0, "Tamvex Manager", "in", "", false, true)}),
        m_announce(m_sequencer.All(), kOwnClient, {"Tamvex Manager", "tamvex-cli"}) {}

  // The model is read during this call, so it must already be in the state that follows the event.
  // Client events leave the port at 0.
  Changes Event(int type, int client, int port = 0) {
    return m_announce.Decode(SAlsaAnnounceEvent{type, {client, port}},
                             [this](int c) { return m_sequencer.Read(c); });
  }

  // Must stay declared before m_announce, whose initializer reads the ports from it.
  CRecordedSequencer m_sequencer;
  CAlsaAnnounce m_announce;
};

// Same client and port names on purpose: just the client number and the USB path tell the two
// apart.
const SAlsaPort kLeft = AlsaPort(20, 0, "UM-ONE", "UM-ONE MIDI 1", "usb-0000:00:14.0-2");
const SAlsaPort kRight = AlsaPort(24, 0, "UM-ONE", "UM-ONE MIDI 1", "usb-0000:00:14.0-3");

TEST_F(AlsaAnnounce, AUsbInterfacePluggedAndUnplugged) {
  // The kernel announces the card's client before its port.
  m_sequencer.Add(kLeft);
  // The client has no port at this moment, so its start has nothing to list.
  m_sequencer.Remove(20, 0);
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_CLIENT_START, 20)));
  m_sequencer.Add(kLeft);
  EXPECT_EQ(Text({Added(true, "UM-ONE:UM-ONE MIDI 1"), Added(false, "UM-ONE:UM-ONE MIDI 1")}),
            Text(Event(SND_SEQ_EVENT_PORT_START, 20, 0)));
  // The same news again (read after subscribing) changes nothing.
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_START, 20, 0)));

  m_sequencer.Remove(20);
  EXPECT_EQ(Text({Removed(true, "UM-ONE:UM-ONE MIDI 1"), Removed(false, "UM-ONE:UM-ONE MIDI 1")}),
            Text(Event(SND_SEQ_EVENT_PORT_EXIT, 20, 0)));
  // The port's exit already took both names out, so the client's exit that follows finds nothing
  // left to report.
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_CLIENT_EXIT, 20)));
}

TEST_F(AlsaAnnounce, ASecondIdenticalInterfaceAndTheFirstGoing) {
  m_sequencer.Add(kLeft);
  Event(SND_SEQ_EVENT_PORT_START, 20, 0);
  m_sequencer.Add(kRight);
  // The newcomer gets its USB path as a suffix, while the first device keeps the plain name it was
  // announced with.
  const std::string suffixed = "UM-ONE:UM-ONE MIDI 1 (usb-0000:00:14.0-3)";
  EXPECT_EQ(Text({Added(true, suffixed), Added(false, suffixed)}),
            Text(Event(SND_SEQ_EVENT_PORT_START, 24, 0)));
  // The first one unplugged: the second takes the plain name.
  m_sequencer.Remove(20);
  // The removals come before the renames: applied in this order, the plain name is free again
  // before the second device takes it. One client exit thus reports changes for another client
  // too.
  EXPECT_EQ(Text({Removed(true, "UM-ONE:UM-ONE MIDI 1"), Removed(false, "UM-ONE:UM-ONE MIDI 1"),
                  Renamed(true, "UM-ONE:UM-ONE MIDI 1", suffixed),
                  Renamed(false, "UM-ONE:UM-ONE MIDI 1", suffixed)}),
            Text(Event(SND_SEQ_EVENT_CLIENT_EXIT, 20)));
}

TEST_F(AlsaAnnounce, AClientThatNamesItselfAfterStarting) {
  // A program's client is "Client-130" until it sets its name.
  m_sequencer.Add(AlsaPort(130, 0, "Client-130", "out", "", true, false));
  EXPECT_EQ(Text({Added(true, "Client-130:out")}), Text(Event(SND_SEQ_EVENT_PORT_START, 130, 0)));
  // The address stays 130:0, so the new name is reported as a rename and not as a removal and an
  // addition.
  m_sequencer.At(130, 0).clientName = "tamvex-drum";
  EXPECT_EQ(Text({Renamed(true, "tamvex-drum:out", "Client-130:out")}),
            Text(Event(SND_SEQ_EVENT_CLIENT_CHANGE, 130)));
}

TEST_F(AlsaAnnounce, APortThatStartsReceivingComesAsADestination) {
  m_sequencer.Add(AlsaPort(130, 0, "Keys", "MIDI", "", true, false));
  Event(SND_SEQ_EVENT_PORT_START, 130, 0);
  m_sequencer.At(130, 0).writable = true;
  m_sequencer.At(130, 0).portName = "MIDI 1";
  // Each direction is compared on its own. The source existed as "Keys:MIDI" and is renamed; the
  // destination had no earlier entry, so it is added straight under the new name.
  EXPECT_EQ(Text({Renamed(true, "Keys:MIDI 1", "Keys:MIDI"), Added(false, "Keys:MIDI 1")}),
            Text(Event(SND_SEQ_EVENT_PORT_CHANGE, 130, 0)));
}

TEST_F(AlsaAnnounce, NewsThatChangesNoListedName) {
  // Our own ports, another copy of ours, a port that is no MIDI port,
  // subscriptions, and an exit of something never listed.
  m_sequencer.Add(AlsaPort(kOwnClient, 1, "Tamvex Manager", "out", "", true, false));
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_START, kOwnClient, 1)));
  // This client number is not ours, so here the name alone keeps the port out.
  m_sequencer.Add(AlsaPort(131, 0, "tamvex-cli", "in", "", false, true));
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_START, 131, 0)));
  SAlsaPort timer = AlsaPort(132, 0, "Timer client", "timer");
  timer.midi = false;
  m_sequencer.Add(timer);
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_START, 132, 0)));
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_SUBSCRIBED, 14, 0)));
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_UNSUBSCRIBED, 14, 0)));
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_PORT_EXIT, 77, 3)));
  EXPECT_EQ("", Text(Event(SND_SEQ_EVENT_CLIENT_EXIT, 78)));
}

TEST(AlsaAnnounceCompare, ALostAnnounceIsMadeUpByComparingListings) {
  using Ivra::MIDI::Service::CAlsaListing;
  // Ports are matched by address: 24:0 is in both listings with another port name, hence a rename.
  // 20:0 is gone and 28:0 is new, with one line since it is a source only. The result runs
  // removals, renames, additions.
  const CAlsaListing before(
      {AlsaPort(20, 0, "UM-ONE", "UM-ONE MIDI 1"), AlsaPort(24, 0, "Keys", "A")}, kOwnClient, {});
  const CAlsaListing after(
      {AlsaPort(24, 0, "Keys", "B"), AlsaPort(28, 0, "Pads", "P", "", true, false)}, kOwnClient,
      {});
  EXPECT_EQ(Text({Removed(true, "UM-ONE:UM-ONE MIDI 1"), Removed(false, "UM-ONE:UM-ONE MIDI 1"),
                  Renamed(true, "Keys:B", "Keys:A"), Renamed(false, "Keys:B", "Keys:A"),
                  Added(true, "Pads:P")}),
            Text(CAlsaAnnounce::Compare(before, after)));
}

}  // namespace
