/*
 * Checks how the command line of the drum program becomes an SProgramOptions with the drum's
 * SSettings inside. Each test passes its words through Parse, which adds the program name and
 * calls Emulator::ParseOptions, and then compares the filled options or the error text. A new
 * SProgramOptions is used for each command line, so what one parse sets cannot leak into the next.
 * The tables pair words with expected results, covering defaults, repeated options, fault
 * placement and refusals. The last test keeps the usage text in step with the options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/Options.h"

namespace {

using Emulator::SProgramOptions;
using Emulator::SSettings;

// The words are taken by value, so putting the program name in front changes only this copy. A
// caller that does not care about the reason may leave error null; the text then goes into a local
// string.
bool Parse(std::vector<const char*> words, SProgramOptions* options, std::string* error = nullptr) {
  // The parser expects argv as main gets it, with the program name first. Without this line the
  // first real option would stand in the place of the name.
  words.insert(words.begin(), "tamvex-drum");
  std::string ignored;
  return Emulator::ParseOptions(static_cast<int>(words.size()), words.data(), options,
                                error ? error : &ignored);
}

// Pins what a drum started without options looks like. The manager accepts program dump version 3,
// so another default here would make the two refuse to work together.
TEST(ParseOptions, DefaultsAreTheDrumTheManagerExpects) {
  SProgramOptions options;
  ASSERT_TRUE(Parse({}, &options));
  EXPECT_EQ(Ivra::MIDI::EMIDIApi::kAuto, options.api);
  EXPECT_EQ("tamvex-drum", options.name);
  EXPECT_EQ("", options.rawmidi);
  EXPECT_EQ(3, options.settings.progDumpVersion);
  EXPECT_EQ(SSettings::EFault::kNone, options.settings.fault);
  // 0 stands for no request at all, since requests are counted from 1. Once a fault is named
  // without a place this becomes 1, as the next test shows.
  EXPECT_EQ(0u, options.settings.faultAt);
  EXPECT_TRUE(options.settings.moreFaults.empty());
  EXPECT_FALSE(options.settings.wireRate);
  EXPECT_FALSE(options.settings.activeSensing);
  EXPECT_FALSE(options.settings.clock);
  EXPECT_EQ(0u, options.settings.packetSize);
}

// Uses both ways to give a value, "--name=drum2" in one word and "--rawmidi" followed by its value
// in the next. The numbers come in hex and in decimal.
TEST(ParseOptions, EveryKnob) {
  SProgramOptions options;
  ASSERT_TRUE(Parse({"--midi-api",
                     "jack",
                     "--name=drum2",
                     "--rawmidi",
                     "/dev/snd/midiC1D0",
                     "--state",
                     "/tmp/x",
                     "--empty",
                     "--progdump-version",
                     "2",
                     "--version-result",
                     "3",
                     "--version",
                     "0x0200",
                     "--build",
                     "77",
                     "--silent",
                     "progdump",
                     "--latency",
                     "2.5",
                     "--wire-rate",
                     "--protect",
                     "--fault",
                     "ack:4",
                     "--fault-at",
                     "3",
                     "--active-sensing",
                     "--clock",
                     "--cut",
                     "256"},
                    &options));
  EXPECT_EQ(Ivra::MIDI::EMIDIApi::kJack, options.api);
  EXPECT_EQ("drum2", options.name);
  EXPECT_EQ("/dev/snd/midiC1D0", options.rawmidi);
  EXPECT_EQ("/tmp/x", options.stateDir);
  EXPECT_TRUE(options.empty);
  const SSettings& s = options.settings;
  EXPECT_EQ(2, s.progDumpVersion);
  EXPECT_EQ(3, s.versionResult);
  EXPECT_EQ(0x0200, s.version);
  EXPECT_EQ(77, s.build);
  EXPECT_EQ(SSettings::ESilence::kProgDump, s.silence);
  // The option is in milliseconds and takes fractions, while the setting is in microseconds: 2.5
  // becomes 2500.
  EXPECT_EQ(std::chrono::microseconds(2500), s.latency);
  EXPECT_TRUE(s.wireRate);
  EXPECT_TRUE(s.memoryProtected);
  // "ack:4" fills two settings, the kind of the fault and, after the colon, the code that the drum
  // is to acknowledge with.
  EXPECT_EQ(SSettings::EFault::kAckCode, s.fault);
  EXPECT_EQ(4, s.faultAckCode);
  EXPECT_EQ(3u, s.faultAt);
  EXPECT_TRUE(s.activeSensing);
  EXPECT_TRUE(s.clock);
  EXPECT_EQ(256u, s.packetSize);

  SProgramOptions other;
  ASSERT_TRUE(Parse(
      {"--no-progdump", "--silent", "all", "--fault", "no-reply", "--midi-api", "alsa"}, &other));
  // There is no separate flag for a drum without program dump: the option puts a special value in
  // the place of the version number.
  EXPECT_EQ(SSettings::kNoProgDump, other.settings.progDumpVersion);
  EXPECT_EQ(SSettings::ESilence::kAll, other.settings.silence);
  EXPECT_EQ(1u, other.settings.faultAt) << "a fault without --fault-at hits the first request";
  EXPECT_EQ(1u, other.settings.faultCount);
  EXPECT_EQ(Ivra::MIDI::EMIDIApi::kAlsa, other.api);

  SProgramOptions twice;
  ASSERT_TRUE(Parse({"--fault", "duplicate", "--fault-at", "4", "--fault-count", "3"}, &twice));
  EXPECT_EQ(SSettings::EFault::kDuplicate, twice.settings.fault);
  EXPECT_EQ(4u, twice.settings.faultAt);
  EXPECT_EQ(3u, twice.settings.faultCount);
}

// Several --fault options are several faults; @N and @N-M place one, the
// others take --fault-at and --fault-count wherever those stand.
TEST(ParseOptions, SeveralFaultsEachOnItsRequests) {
  using EFault = SSettings::EFault;
  // A flat form for comparing, as the settings keep the first fault in fields of their own and the
  // others in a list.
  struct SFault {
    EFault kind;
    unsigned at;
    unsigned count;
    uint8_t code;
  };
  struct SCase {
    std::vector<const char*> words;
    std::vector<SFault> faults;  // the first is the drum's fault, the rest come beside it
  };
  // A range includes both ends: "bad-check@20-22" starts at 20 and lasts 22 - 20 + 1 = 3 requests.
  // A single place such as "no-reply@7" has a count of 1. In the fifth case --fault-at stands
  // before the fault it belongs to and still applies.
  const SCase cases[] = {
      {{"--fault", "interrupted"}, {{EFault::kInterrupted, 1, 1, 0}}},
      {{"--fault", "no-reply@7"}, {{EFault::kNoReply, 7, 1, 0}}},
      {{"--fault", "bad-check@20-22"}, {{EFault::kBadCheck, 20, 3, 0}}},
      {{"--fault", "ack:5@9"}, {{EFault::kAckCode, 9, 1, 5}}},
      {{"--fault-at", "4", "--fault", "duplicate", "--fault-count", "2"},
       {{EFault::kDuplicate, 4, 2, 0}}},
      {{"--fault", "no-reply@7", "--fault", "duplicate@12", "--fault", "bad-check@30-31",
        "--fault=interrupted@40"},
       {{EFault::kNoReply, 7, 1, 0},
        {EFault::kDuplicate, 12, 1, 0},
        {EFault::kBadCheck, 30, 2, 0},
        {EFault::kInterrupted, 40, 1, 0}}},
      // A fault added to a command line that had one comes after it, and so
      // wins where both hit.
      {{"--fault", "no-reply", "--fault-at", "5", "--fault", "ack:3"},
       {{EFault::kNoReply, 5, 1, 0}, {EFault::kAckCode, 5, 1, 3}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.words.back());
    SProgramOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.words, &options, &error)) << error;
    const SSettings& s = options.settings;
    // Joins the first fault with those in moreFaults in their order on the command line. The order
    // matters because a later fault wins over an earlier one on the same request.
    std::vector<SFault> got = {{s.fault, s.faultAt, s.faultCount, s.faultAckCode}};
    for (const SSettings::SFault& more : s.moreFaults) {
      got.push_back({more.kind, more.at, more.count, more.ackCode});
    }
    // The loop below indexes both lists by the same number, so a difference in length has to end
    // the test here.
    ASSERT_EQ(c.faults.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(c.faults[i].kind, got[i].kind);
      EXPECT_EQ(c.faults[i].at, got[i].at);
      EXPECT_EQ(c.faults[i].count, got[i].count);
      EXPECT_EQ(c.faults[i].code, got[i].code);
    }
  }
}

// The word after --version decides. In "--version --build 7" the next word is another option, so
// the program's version is asked for and the reported one keeps its default 0x0123. In "--version
// 0x0321" it is a number and sets the reported version.
TEST(ParseOptions, ProgramVersionOrReportedVersion) {
  // --version alone asks for the program's version; with a number it sets
  // the version the drum reports.
  struct SCase {
    std::vector<const char*> words;
    bool program;
    uint16_t reported;
  };
  const SCase cases[] = {
      {{"--version"}, true, 0x0123},
      {{"--version", "--build", "7"}, true, 0x0123},
      {{"--version", "0x0321"}, false, 0x0321},
      {{"--version=12", "--wire-rate"}, false, 12},
      {{"--version", "1", "--version", "2"}, false, 2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
    SProgramOptions options;
    std::string error;
    ASSERT_TRUE(Parse(c.words, &options, &error)) << error;
    EXPECT_EQ(c.program, options.version);
    EXPECT_EQ(c.reported, options.settings.version);
  }
}

// A later value replaces the earlier one, in either spelling: the latency ends at 2 ms, which is
// 2000 microseconds, and the API at auto. --fault differs, as its repetitions add up.
TEST(ParseOptions, TheLastOfARepeatedOptionHolds) {
  SProgramOptions options;
  ASSERT_TRUE(Parse({"--latency", "1", "--midi-api", "jack", "--latency", "2", "--midi-api=auto"},
                    &options));
  EXPECT_EQ(std::chrono::microseconds(2000), options.settings.latency);
  EXPECT_EQ(Ivra::MIDI::EMIDIApi::kAuto, options.api);
}

TEST(ParseOptions, RefusesWhatItDoesNotKnow) {
  // The reason names the option and, where there are a few, what it takes.
  struct SCase {
    std::vector<const char*> words;
    // Pieces that must each occur in the message. The full wording stays free to change as long as
    // the option, the refused value or the allowed range is still named.
    std::vector<const char*> error;
  };
  // Many cases sit just past a limit: 60001 for a latency of at most 60000, 4097 for a cut of at
  // most 4096, 65536 for a 16-bit version, 0 for a request number that starts at 1. Others are
  // malformed, such as the backward range 5-4, a number with letters behind it, or a value given
  // to a plain switch.
  const SCase cases[] = {
      {{"--bogus"}, {"--bogus"}},
      {{"extra"}, {"extra"}},
      {{"--name"}, {"--name"}},
      {{"--name", ""}, {"--name"}},
      {{"--state="}, {"--state"}},
      {{"--rawmidi", ""}, {"--rawmidi"}},
      // Virtual ports need a MIDI service of the system.
      {{"--midi-api", "builtin"}, {"--midi-api", "must be alsa, jack or auto, not 'builtin'"}},
      {{"--midi-api", "coremidi"}, {"--midi-api", "must be alsa, jack or auto, not 'coremidi'"}},
      {{"--latency", "-1"}, {"--latency", "'-1'"}},
      {{"--latency", "x"}, {"--latency", "'x'"}},
      {{"--latency", "nan"}, {"--latency", "'nan'"}},
      {{"--latency", "60001"}, {"--latency", "0 to 60000"}},
      {{"--fault", "sometimes"}, {"--fault", "no-reply, bad-check", "'sometimes'"}},
      {{"--fault", "ack:200"}, {"--fault", "'ack:200'"}},
      {{"--fault", "no-reply@0"}, {"--fault", "@N or @N-M", "'no-reply@0'"}},
      {{"--fault", "no-reply@"}, {"--fault", "'no-reply@'"}},
      {{"--fault", "no-reply@5-4"}, {"--fault", "'no-reply@5-4'"}},
      {{"--fault", "no-reply@5-"}, {"--fault", "'no-reply@5-'"}},
      {{"--fault", "no-reply@-5"}, {"--fault", "'no-reply@-5'"}},
      {{"--fault", "no-reply@1000001"}, {"--fault", "'no-reply@1000001'"}},
      {{"--fault", "no-reply", "duplicate"}, {"duplicate"}},
      {{"--cut", "4097"}, {"--cut", "0 to 4096"}},
      {{"--clock=yes"}, {"--clock takes no value"}},
      {{"--fault-at", "0"}, {"--fault-at", "1 to 1000000"}},
      {{"--fault-count", "0"}, {"--fault-count", "1 to 1000000"}},
      {{"--version", "65536"}, {"--version", "0 to 65535", "'65536'"}},
      {{"--progdump-version", "-2"}, {"--progdump-version", "0 to 127"}},
      {{"--version-result", "+3"}, {"--version-result", "'+3'"}},
      {{"--build", "12abc"}, {"--build", "'12abc'"}},
      {{"--silent", "some"}, {"--silent", "all or progdump", "'some'"}},
      {{"--help=yes"}, {"--help takes no value"}},
      {{"--wire-rate=no"}, {"--wire-rate takes no value"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.words[0]);
    SProgramOptions options;
    std::string error;
    EXPECT_FALSE(Parse(c.words, &options, &error));
    for (const char* part : c.error) {
      EXPECT_NE(std::string::npos, error.find(part)) << error;
    }
  }
}

// --help is a successful parse that sets a flag, not an error. An option added to the parser
// should be added to this list too, as nothing else here notices that the usage text leaves it
// out.
TEST(ParseOptions, HelpListsEveryKnob) {
  SProgramOptions help;
  ASSERT_TRUE(Parse({"--help"}, &help));
  EXPECT_TRUE(help.help);
  const std::string usage = Emulator::GetUsage();
  for (const char* option : {"--midi-api alsa|jack|auto",
                             "--name NAME",
                             "--rawmidi DEVICE",
                             "--state DIR",
                             "--empty",
                             "--progdump-version N",
                             "--no-progdump",
                             "--version-result N",
                             "--version [N]",
                             "--build N",
                             "--silent all|progdump",
                             "--latency MS",
                             "--wire-rate",
                             "--active-sensing",
                             "--clock",
                             "--cut N",
                             "--protect",
                             "--fault KIND[@N[-M]]",
                             "--fault-at N",
                             "--fault-count N",
                             "--help"}) {
    // The two spaces before and the one after make the match exact: "--cut N" would otherwise also
    // be found in a longer word such as "--cut NUMBER". They also fix the layout, in which each
    // option is indented by two spaces and followed by at least one.
    EXPECT_NE(std::string::npos, usage.find("  " + std::string(option) + " ")) << option;
  }
}

}  // namespace
