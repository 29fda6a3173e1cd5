/*
 * Checks how raw ALSA ports become the names a user picks from, and the helpers that feed those
 * names. A listing is built from a set of ports, our own client number and our own client names;
 * it drops what should not be offered, splits the rest into sources and destinations, and makes
 * equal names distinct. The same sample desktop serves several tests, so a port added there
 * changes their expected lists. The last tests cover the USB path of a card and the choice and
 * recognition of our client names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivra/midi/AlsaCard.h"
#include "ivra/midi/AlsaClientName.h"
#include "ivra/midi/AlsaListing.h"
#include "ivra/midi/Transport.h"
#include "support/ivra/AlsaPorts.h"

namespace {

using Ivra::MIDI::EMIDIApi;
using Ivra::MIDI::Service::CAlsaListing;
using Ivra::MIDI::Service::SAlsaPort;
using TamvexTest::AlsaPort;

constexpr int kOwnClient = 129;
// Both programs, so that each one also hides the ports of the other and of further copies of
// itself.
const std::vector<std::string> kOwnNames{"Tamvex Manager", "tamvex-cli"};

// Keeps the order of the entries, so comparing the result checks the order as well as the names.
std::vector<std::string> Names(const std::vector<CAlsaListing::SEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    names.push_back(entry.name);
  }
  return names;
}

// What a desktop with a few devices shows, as aconnect -l lists them.
std::vector<SAlsaPort> ADesktop() {
  SAlsaPort timer = AlsaPort(0, 0, "System", "Timer");
  SAlsaPort announce = AlsaPort(0, 1, "System", "Announce", "", true, false);
  SAlsaPort pcm = AlsaPort(36, 0, "HDA Intel PCH", "Front", "", false, false);  // no MIDI
  pcm.midi = false;
  // Our own ports are here in three forms: 129 has our client number, 130 another number but our
  // name, and 131 our name with a number suffix. 132 and 133 look similar but belong to others and
  // must stay visible.
  return {
      timer,
      announce,
      AlsaPort(14, 0, "Midi Through", "Midi Through Port-0"),
      AlsaPort(20, 0, "UM-ONE", "UM-ONE MIDI 1", "usb-0000:00:14.0-2"),
      AlsaPort(24, 0, "USB2.0-MIDI", "USB2.0-MIDI MIDI 1", "usb-0000:00:14.0-1.4"),
      AlsaPort(24, 1, "USB2.0-MIDI", "USB2.0-MIDI MIDI 2", "usb-0000:00:14.0-1.4"),
      AlsaPort(28, 0, "Virtual Raw MIDI 1-0", "VirMIDI 1-0"),
      AlsaPort(28, 1, "Virtual Raw MIDI 1-1", "VirMIDI 1-1"),
      AlsaPort(128, 0, "FLUID Synth (4711)", "Synth input port (4711:0)", "", false, true),
      AlsaPort(kOwnClient, 0, "Tamvex Manager", "in", "", false, true),
      AlsaPort(130, 0, "Tamvex Manager", "out", "", true, false),  // a second copy of the window
      AlsaPort(131, 0, "tamvex-cli-2", "in", "", false, true),
      AlsaPort(132, 0, "tamvex-drum", "in", "", false, true),
      AlsaPort(132, 1, "tamvex-drum", "out", "", true, false),
      AlsaPort(133, 0, "Tamvex Manager-like", "out", "", true, false),  // not one of ours
      pcm,
  };
}

TEST(AlsaListing, RealWorldNamesInOrderWithoutOursAndMidiThroughLast) {
  const CAlsaListing listing(ADesktop(), kOwnClient, kOwnNames);
  // The order follows client and port number, except that Midi Through, client 14, moves from the
  // front to the end. FLUID Synth is missing because its port only receives.
  EXPECT_EQ((std::vector<std::string>{
                "UM-ONE:UM-ONE MIDI 1",
                "USB2.0-MIDI:USB2.0-MIDI MIDI 1",
                "USB2.0-MIDI:USB2.0-MIDI MIDI 2",
                "Virtual Raw MIDI 1-0:VirMIDI 1-0",
                "Virtual Raw MIDI 1-1:VirMIDI 1-1",
                "tamvex-drum:out",
                "Tamvex Manager-like:out",
                "Midi Through:Midi Through Port-0",
            }),
            Names(listing.GetSources()));
  // The same order for the other direction. FLUID Synth now appears, and "Tamvex Manager-like"
  // drops out because its port only sends.
  EXPECT_EQ((std::vector<std::string>{
                "UM-ONE:UM-ONE MIDI 1",
                "USB2.0-MIDI:USB2.0-MIDI MIDI 1",
                "USB2.0-MIDI:USB2.0-MIDI MIDI 2",
                "Virtual Raw MIDI 1-0:VirMIDI 1-0",
                "Virtual Raw MIDI 1-1:VirMIDI 1-1",
                "FLUID Synth (4711):Synth input port (4711:0)",
                "tamvex-drum:in",
                "Midi Through:Midi Through Port-0",
            }),
            Names(listing.GetDestinations()));
}

// The names a stored choice holds were RtMidi's "<client>:<port> <c>:<p>"
// without the numbers: every plain name stays exactly that.
TEST(AlsaListing, PlainNamesAreTheNamesStoredBefore) {
  // Runs over the ports a listing would hide as well, since the plain name depends on one port
  // alone. For 20:0 the old form is "UM-ONE:UM-ONE MIDI 1 20:0", and cutting the address must give
  // "UM-ONE:UM-ONE MIDI 1".
  for (const SAlsaPort& port : ADesktop()) {
    const std::string rtMidi = port.clientName + ":" + port.portName + " " +
                               std::to_string(port.address.client) + ":" +
                               std::to_string(port.address.port);
    EXPECT_EQ(Ivra::MIDI::Service::ITransport::DisplayName(EMIDIApi::kAlsa, rtMidi),
              CAlsaListing::PlainName(port))
        << rtMidi;
  }
}

TEST(AlsaListing, FindGivesTheAddressOfThatListing) {
  const CAlsaListing listing(ADesktop(), kOwnClient, kOwnNames);
  const CAlsaListing::SEntry* second = listing.Find(true, "USB2.0-MIDI:USB2.0-MIDI MIDI 2");
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(24, second->port.address.client);
  EXPECT_EQ(1, second->port.address.port);
  EXPECT_EQ("USB2.0-MIDI MIDI 2", second->port.portName);  // what the open checks again
  // The flag picks the direction, true for sources. This port only receives, so its name is found
  // among the destinations alone.
  EXPECT_EQ(nullptr, listing.Find(true, "FLUID Synth (4711):Synth input port (4711:0)"));
  EXPECT_NE(nullptr, listing.Find(false, "FLUID Synth (4711):Synth input port (4711:0)"));
  // Hidden ports cannot be reached by name either, be they ours or the system's.
  EXPECT_EQ(nullptr, listing.Find(false, "Tamvex Manager:in"));
  EXPECT_EQ(nullptr, listing.Find(false, "System:Timer"));
}

TEST(AlsaListing, IdenticalDevicesStayApartWhateverThePlugOrder) {
  const SAlsaPort left = AlsaPort(20, 0, "UM-ONE", "UM-ONE MIDI 1", "usb-0000:00:14.0-2");
  const SAlsaPort right = AlsaPort(24, 0, "UM-ONE", "UM-ONE MIDI 1", "usb-0000:00:14.0-3");
  // The two devices swap client numbers but keep their USB paths, as if plugged in the opposite
  // order.
  SAlsaPort rightFirst = right;
  rightFirst.address.client = 20;
  SAlsaPort leftSecond = left;
  leftSecond.address.client = 24;
  const std::vector<std::string> expected{"UM-ONE:UM-ONE MIDI 1",
                                          "UM-ONE:UM-ONE MIDI 1 (usb-0000:00:14.0-3)"};
  const CAlsaListing plugged(std::vector<SAlsaPort>{left, right}, kOwnClient, kOwnNames);
  EXPECT_EQ(expected, Names(plugged.GetSources()));
  EXPECT_EQ(expected, Names(plugged.GetDestinations()));
  // Plugged the other way round: the same socket keeps the same name.
  const CAlsaListing swapped(std::vector<SAlsaPort>{rightFirst, leftSecond}, kOwnClient, kOwnNames);
  // The USB path decides who gets the plain name, not the client number: the device on 14.0-2 has
  // it although it is now client 24. The one on 14.0-3 keeps its suffix although it is now client
  // 20. A stored choice therefore still means the same socket.
  const CAlsaListing::SEntry* plain = swapped.Find(true, "UM-ONE:UM-ONE MIDI 1");
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ("usb-0000:00:14.0-2", plain->port.usbPath);
  const CAlsaListing::SEntry* suffixed =
      swapped.Find(true, "UM-ONE:UM-ONE MIDI 1 (usb-0000:00:14.0-3)");
  ASSERT_NE(nullptr, suffixed);
  EXPECT_EQ(20, suffixed->port.address.client);
}

TEST(AlsaListing, IdenticalPortsWithoutAUsbPathGetTheirPlace) {
  const CAlsaListing listing(
      std::vector<SAlsaPort>{
          AlsaPort(130, 0, "Bluetooth MIDI", "MIDI"),
          AlsaPort(131, 0, "Bluetooth MIDI", "MIDI"),
          AlsaPort(132, 0, "Bluetooth MIDI", "MIDI", "usb-0000:00:14.0-4"),
          // Two ports of one card that share a name: the path tells nothing.
          AlsaPort(20, 0, "Twin", "Port", "usb-0000:00:14.0-5"),
          AlsaPort(20, 1, "Twin", "Port", "usb-0000:00:14.0-5"),
      },
      kOwnClient, kOwnNames);
  // The entries come out by address, but the names are given by rank. Of the three Bluetooth
  // ports, the one with a USB path, 132, ranks first and takes the plain name; 130 and 131 have
  // none and get (2) and (3). The Twin ports share one path, so a path suffix could not separate
  // them and the second gets (2).
  EXPECT_EQ((std::vector<std::string>{"Twin:Port", "Twin:Port (2)", "Bluetooth MIDI:MIDI (2)",
                                      "Bluetooth MIDI:MIDI (3)", "Bluetooth MIDI:MIDI"}),
            Names(listing.GetSources()));
}

TEST(AlsaListing, OddNames) {
  // An empty client name gets a fixed text, an empty port name its port number. A byte that is not
  // valid UTF-8 becomes U+FFFD, the bytes EF BF BD, so each shown name is valid UTF-8. The
  // literals are split before the "e" because it would otherwise be read as one more digit of the
  // hex escape. An address-like ending inside a port name is kept.
  const struct {
    const char* what;
    SAlsaPort port;
    const char* shown;
  } cases[] = {
      {"empty client name", AlsaPort(20, 0, "", "MIDI 1"), "Unnamed client:MIDI 1"},
      {"empty port name", AlsaPort(20, 3, "Keys", ""), "Keys:Port 3"},
      {"both empty", AlsaPort(20, 0, "", ""), "Unnamed client:Port 0"},
      {"Latin-1 client name", AlsaPort(20, 0, "Ger\xe4t", "MIDI 1"), "Ger\xEF\xBF\xBDt:MIDI 1"},
      {"cut UTF-8 port name", AlsaPort(20, 0, "Keys", "Stra\xc3"), "Keys:Stra\xEF\xBF\xBD"},
      {"valid UTF-8 stays",
       AlsaPort(20, 0,
                "Gr\xC3\xBC\xC3\x9F"
                "e",
                "\xE2\x99\xAA"),
       "Gr\xC3\xBC\xC3\x9F"
       "e:\xE2\x99\xAA"},
      {"digits and colons inside", AlsaPort(20, 0, "UM-ONE", "UM-ONE MIDI 1 20:0"),
       "UM-ONE:UM-ONE MIDI 1 20:0"},
  };
  for (const auto& c : cases) {
    const CAlsaListing listing(std::vector<SAlsaPort>{c.port}, kOwnClient, kOwnNames);
    // Stops here if the port was dropped, since the next line takes the first entry.
    ASSERT_EQ(1u, listing.GetSources().size()) << c.what;
    EXPECT_EQ(c.shown, listing.GetSources()[0].name) << c.what;
  }
}

TEST(AlsaListing, TwoLatin1NamesThatDifferStayApart) {
  // Both become "Ger\uFFFDt" and are told apart like identical devices.
  const CAlsaListing listing(
      std::vector<SAlsaPort>{AlsaPort(20, 0, "Ger\xe4t", "A"), AlsaPort(24, 0, "Ger\xf6t", "A")},
      kOwnClient, kOwnNames);
  // The clash exists only after the bad bytes are replaced, so equal names must be looked for in
  // the cleaned text. Neither port has a USB path, so the second gets its place.
  EXPECT_EQ((std::vector<std::string>{"Ger\xEF\xBF\xBDt:A", "Ger\xEF\xBF\xBDt:A (2)"}),
            Names(listing.GetSources()));
}

TEST(AlsaCard, UsbPathFromTheCardsLongName) {
  // The path is what follows " at " when it begins with "usb-", and it ends before a comma or with
  // the text. "Made at home" shows that an earlier " at " must not mislead the search, and "at
  // 0xf7f10000" that another kind of address gives an empty path.
  const struct {
    const char* longName;
    const char* path;
  } cases[] = {
      {"Roland UM-ONE at usb-0000:00:14.0-2, full speed", "usb-0000:00:14.0-2"},
      {"M-Audio Keystation 49 at usb-0000:00:1d.0-1.2, full speed", "usb-0000:00:1d.0-1.2"},
      {"Focusrite Scarlett 2i4 USB at usb-0000:00:14.0-3, high speed", "usb-0000:00:14.0-3"},
      {"Made at home at usb-0000:03:00.0-1", "usb-0000:03:00.0-1"},
      {"HDA Intel PCH at 0xf7f10000 irq 32", ""},
      {"Virtual MIDI Card 1", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.path, Ivra::MIDI::Service::UsbPathFromCardName(c.longName)) << c.longName;
  }
}

TEST(AlsaClientName, OursWithTheSuffixOnlyWhenTaken) {
  using Ivra::MIDI::Service::FreeAlsaClientName;
  using Ivra::MIDI::Service::IsOwnAlsaClientName;
  EXPECT_EQ("Tamvex Manager", FreeAlsaClientName("Tamvex Manager", {"Midi Through", "UM-ONE"}));
  EXPECT_EQ("Tamvex Manager-2", FreeAlsaClientName("Tamvex Manager", {"Tamvex Manager"}));
  // The first free number from 2 upward is taken, whatever the order of the names in use.
  EXPECT_EQ("Tamvex Manager-3",
            FreeAlsaClientName("Tamvex Manager", {"Tamvex Manager-2", "Tamvex Manager"}));
  EXPECT_EQ("in-2", FreeAlsaClientName("in", {"in"}));
  // A suffix counts as ours only if it is a dash and a number, and 0 is not accepted. A bare dash
  // or a letter after it makes the name someone else's, as does a mere beginning of our name.
  const struct {
    const char* name;
    bool own;
  } cases[] = {
      {"Tamvex Manager", true},    {"Tamvex Manager-2", true},
      {"tamvex-cli", true},        {"tamvex-cli-12", true},
      {"tamvex-drum", false},      {"Tamvex Manager-", false},
      {"Tamvex Manager-0", false}, {"Tamvex Manager-x", false},
      {"Tamvex", false},           {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.own, IsOwnAlsaClientName(c.name, kOwnNames)) << c.name;
  }
}

TEST(AlsaClientName, OurNamesAreBothProgramsAndTheOneInUse) {
  using Ivra::MIDI::Service::GetOwnAlsaClientNames;
  // A name that is already one of the two is not added again, and the order stays the same
  // whichever program asks. Any other name in use goes at the end.
  EXPECT_EQ(kOwnNames, GetOwnAlsaClientNames("Tamvex Manager"));
  EXPECT_EQ(kOwnNames, GetOwnAlsaClientNames("tamvex-cli"));
  EXPECT_EQ((std::vector<std::string>{"Tamvex Manager", "tamvex-cli", "Other"}),
            GetOwnAlsaClientNames("Other"));
}

}  // namespace
