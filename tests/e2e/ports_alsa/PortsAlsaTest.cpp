// The kernel sequencer's ports through tamvex-cli: what is listed and in
// which order, identical clients, stored names across renumbering and
// replugs, a sequencer that refuses us, and a card that goes while a run
// uses it (snd-virmidi's card 0, unbound and bound again through sysfs).
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/DrumProcess.h"
#include "support/MIDIServices.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using TamvexTest::CliProgram;
using TamvexTest::Lines;
using Outcome = TamvexTest::CCliProcess::SOutcome;

const char* const kDriver = "/sys/bus/platform/drivers/snd_virmidi/";
const char* const kCard = "snd_virmidi.0";

// Waits for the condition until the limit; true when it came.
template <typename Condition>
bool WaitFor(Condition condition, milliseconds limit = milliseconds(20000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

// The sequencer's client numbers that carry this name now.
std::set<int> ClientNumbers(const std::string& name) {
  std::ifstream clients("/proc/asound/seq/clients");
  const std::regex line("Client +([0-9]+) : \"(.*)\" .*");
  std::set<int> numbers;
  for (std::string text; std::getline(clients, text);) {
    std::smatch match;
    if (std::regex_match(text, match, line) && match[2] == name) {
      numbers.insert(std::stoi(match[1]));
    }
  }
  return numbers;
}

// Some process has the device open.
bool DeviceIsOpen(const std::string& device) {
  std::error_code ignored;
  for (const auto& process : fs::directory_iterator("/proc", ignored)) {
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", ignored)) {
      if (fs::read_symlink(fd.path(), ignored) == device) {
        return true;
      }
    }
  }
  return false;
}

bool WriteSysfs(const std::string& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

class AlsaPorts : public CliProgram {
protected:
  void SetUp() override {
    TAMVEX_REQUIRE_ALSA();
    m_api = "alsa";
  }
  bool StartDrum(TamvexTest::CDrumProcess& drum, std::vector<std::string> options) {
    if (!drum.Start(options)) {
      ADD_FAILURE() << drum.GetError();
      return false;
    }
    return true;
  }
  // The lines of `ports` that begin with prefix ("in: ", "out: "), without it.
  std::vector<std::string> Listed(const std::string& out, const std::string& prefix) {
    std::vector<std::string> names;
    for (const std::string& line : Lines(out)) {
      if (line.rfind(prefix, 0) == 0) {
        names.push_back(line.substr(prefix.size()));
      }
    }
    return names;
  }
};

// Every port of the sequencer's clients in address order, then Midi
// Through, then the built-in drum; no client of ours (this run's, nor one
// by another program of ours such as the window's "Tamvex Manager").
TEST_F(AlsaPorts, TheListingLeavesOutOurClientsAndPutsMidiThroughLast) {
  TamvexTest::CDrumProcess ours;
  TamvexTest::CDrumProcess other;
  ASSERT_TRUE(StartDrum(ours, {"--midi-api", "alsa", "--name", "Tamvex Manager"}));
  ASSERT_TRUE(StartDrum(other, {"--midi-api", "alsa", "--name", "tvx-listed"}));
  const Outcome r = Cli({"ports"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> cards = {
      "Virtual Raw MIDI 0-0:VirMIDI 0-0", "Virtual Raw MIDI 0-1:VirMIDI 0-1",
      "Virtual Raw MIDI 0-2:VirMIDI 0-2", "Virtual Raw MIDI 0-3:VirMIDI 0-3"};
  std::vector<std::string> in = cards;
  in.insert(in.end(), {"tvx-listed:out", "Midi Through:Midi Through Port-0", "Tamvex Emulator"});
  std::vector<std::string> out = cards;
  out.insert(out.end(), {"tvx-listed:in", "Midi Through:Midi Through Port-0", "Tamvex Emulator"});
  EXPECT_EQ(Listed(r.out, "in: "), in);
  EXPECT_EQ(Listed(r.out, "out: "), out);
}

// Two clients of one name (two interfaces of one model): each is listed by
// a name of its own and reached by it, the first one by the plain name.
TEST_F(AlsaPorts, IdenticalClientsAreEachReachedByTheirOwnName) {
  TamvexTest::CDrumProcess first;
  TamvexTest::CDrumProcess second;
  ASSERT_TRUE(StartDrum(first, {"--midi-api", "alsa", "--name", "tvx-twin"}));
  ASSERT_TRUE(StartDrum(second, {"--midi-api", "alsa", "--name", "tvx-twin", "--no-progdump"}));
  // One sequencer client a drum, with its in and out.
  ASSERT_EQ(ClientNumbers("tvx-twin").size(), 2u);
  const Outcome listed = Cli({"ports"});
  ASSERT_EQ(listed.exit, 0) << listed.err;
  const std::vector<std::string> in = Listed(listed.out, "in: ");
  EXPECT_EQ(std::count(in.begin(), in.end(), "tvx-twin:out"), 1);
  EXPECT_EQ(std::count(in.begin(), in.end(), "tvx-twin:out (2)"), 1);

  Outcome r = Cli({"test", "--in", "tvx-twin:out", "--out", "tvx-twin:in"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Ready to roll\n");
  r = Cli({"test", "--in", "tvx-twin:out (2)", "--out", "tvx-twin:in (2)"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "tamvex-cli: The OS in your drum is too old. Please upgrade.\n");
}

// The stored pair holds names, not the sequencer's numbers: a drum that
// comes back under other client numbers is found by them.
TEST_F(AlsaPorts, TheStoredPairSurvivesRenumbering) {
  StorePorts("tvx-renumbered:out", "tvx-renumbered:in");
  TamvexTest::CDrumProcess drum;
  ASSERT_TRUE(StartDrum(drum, {"--midi-api", "alsa", "--name", "tvx-renumbered"}));
  const std::set<int> before = ClientNumbers("tvx-renumbered");
  Outcome r = Cli({"test"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(drum.Stop(), 0);
  // Another client takes the numbers the drum had.
  TamvexTest::CDrumProcess filler;
  ASSERT_TRUE(StartDrum(filler, {"--midi-api", "alsa", "--name", "tvx-filler"}));
  ASSERT_TRUE(StartDrum(drum, {"--midi-api", "alsa", "--name", "tvx-renumbered"}));
  const std::set<int> after = ClientNumbers("tvx-renumbered");
  ASSERT_EQ(after.size(), 1u);
  ASSERT_NE(after, before);
  r = Cli({"test"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Ready to roll\n");
}

// A sequencer that refuses an unprivileged user (/dev/snd/seq mode 0600):
// the listing and every open say so and name the group the device belongs
// to, also where the MIDI API is left to choose (auto), instead of quietly
// offering the built-in drum alone. The device is given to a group other
// than the usual "audio", so that the text shows it names the device's own.
TEST_F(AlsaPorts, ASequencerThatRefusesUsSaysWhyAndNamesTheGroup) {
  const group* owner = getgrnam("dialout");
  ASSERT_NE(owner, nullptr);
  ASSERT_EQ(chown("/dev/snd/seq", 0, owner->gr_gid), 0);
  ASSERT_EQ(chmod("/dev/snd/seq", 0600), 0);
  // The user's own folders, reachable for it.
  fs::permissions(m_scratch.Path(), fs::perms::all);
  const fs::path home = m_scratch.Path() / "nobody";
  fs::create_directories(home / "config");
  fs::create_directories(home / "run");
  fs::create_directories(home / "tmp");
  for (const fs::path& folder : {home, home / "config", home / "run", home / "tmp"}) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  }
  const std::string refused =
      "permission denied on the ALSA sequencer (is the user in the dialout group?)";
  struct SCase {
    const char* api;
    std::vector<std::string> arguments;
    std::string err;
  };
  const SCase cases[] = {
      {"alsa", {"ports"}, "tamvex-cli: the MIDI devices cannot be listed: " + refused + "\n"},
      {"auto", {"ports"}, "tamvex-cli: the MIDI devices cannot be listed: " + refused + "\n"},
      {"alsa",
       {"test", "--in", "Midi Through:Midi Through Port-0", "--out",
        "Midi Through:Midi Through Port-0"},
       "tamvex-cli: MIDI input \"Midi Through:Midi Through Port-0\" cannot be opened: " + refused +
           "\ntamvex-cli: MIDI output \"Midi Through:Midi Through Port-0\" cannot be opened: " +
           refused + "\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.api) + " " + c.arguments.front());
    std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          TAMVEX_CLI_PROGRAM};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome r = CCliProcess::Run("/usr/bin/setpriv", arguments,
                                       {{"HOME", home.string()},
                                        {"XDG_CONFIG_HOME", (home / "config").string()},
                                        {"XDG_DATA_HOME", (home / "data").string()},
                                        {"XDG_RUNTIME_DIR", (home / "run").string()},
                                        {"TMPDIR", (home / "tmp").string()},
                                        {"TAMVEX_MIDI_API", c.api}});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// The card unbound while a Get Bank waits for a program (an unplug): the
// run ends at once with the port's text, not with the reply's time-out, and
// leaves nothing. Bound again (a replug), the drum behind the cable is back
// and the stored names open the card again.
TEST_F(AlsaPorts, AnUnpluggedCardEndsTheRunAndTheStoredNamesOpenItWhenItIsBack) {
  const std::string device = "/dev/snd/midiC0D1";
  const std::string port = "Virtual Raw MIDI 0-1:VirMIDI 0-1";
  StorePorts(port.c_str(), port.c_str());
  TamvexTest::CDrumProcess drum;
  ASSERT_TRUE(StartDrum(drum, {"--rawmidi", device, "--latency", "200"}));
  CCliProcess process;
  ASSERT_TRUE(process.Start({"get-bank", "--bank", "1", File("Gone")}, Environment(),
                            CCliProcess::kErrTerminal));
  ASSERT_TRUE(process.WaitForError(
      [](const std::string& out) {
        return out.find("Getting bank 1: program 3 of 50") != std::string::npos;
      },
      milliseconds(60000)));
  ASSERT_TRUE(WriteSysfs(std::string(kDriver) + "unbind", kCard));
  const Outcome r = process.Wait(milliseconds(30000));
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(r.err == "tamvex-cli: Get Bank failed: MIDI input \"" + port + "\" is gone.\n" ||
              r.err == "tamvex-cli: Get Bank failed: MIDI output \"" + port + "\" is gone.\n")
      << r.err;
  EXPECT_FALSE(fs::exists(File("Gone.tvx_bank")));
  ExpectNoTemporaryFolder();
  EXPECT_FALSE(fs::exists(device));

  ASSERT_TRUE(WriteSysfs(std::string(kDriver) + "bind", kCard));
  // The drum opens the device again once it is there.
  ASSERT_TRUE(WaitFor([&] { return DeviceIsOpen(device); })) << "the drum is back on " << device;
  const Outcome back = Cli({"get-bank", "--bank", "1", File("Back")}, milliseconds(120000));
  ASSERT_EQ(back.exit, 0) << back.err;
  EXPECT_EQ(Lines(back.out).back(), "Bank 1 saved to file Back.");
  EXPECT_EQ(back.err, "");
  EXPECT_EQ(drum.Stop(), 0);
}

}  // namespace
