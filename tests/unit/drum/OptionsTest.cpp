#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/Options.h"

namespace {

using Emulator::SProgramOptions;
using Emulator::SSettings;

bool Parse(std::vector<const char*> words, SProgramOptions* options, std::string* error = nullptr) {
  words.insert(words.begin(), "tamvex-drum");
  std::string ignored;
  return Emulator::ParseOptions(static_cast<int>(words.size()), words.data(), options,
                                error ? error : &ignored);
}

TEST(ParseOptions, DefaultsAreTheDrumTheManagerExpects) {
  SProgramOptions options;
  ASSERT_TRUE(Parse({}, &options));
  EXPECT_EQ(SProgramOptions::EApi::kAuto, options.api);
  EXPECT_EQ("tamvex-drum", options.name);
  EXPECT_EQ(3, options.settings.progDumpVersion);
  EXPECT_EQ(SSettings::EFault::kNone, options.settings.fault);
  EXPECT_FALSE(options.settings.wireRate);
}

TEST(ParseOptions, EveryKnob) {
  SProgramOptions options;
  ASSERT_TRUE(Parse({"--midi-api",       "jack",    "--name=drum2",       "--state",
                     "/tmp/x",           "--empty", "--progdump-version", "2",
                     "--version-result", "3",       "--version",          "0x0200",
                     "--build",          "77",      "--silent",           "progdump",
                     "--latency",        "2.5",     "--wire-rate",        "--protect",
                     "--fault",          "ack:4",   "--fault-at",         "3"},
                    &options));
  EXPECT_EQ(SProgramOptions::EApi::kJack, options.api);
  EXPECT_EQ("drum2", options.name);
  EXPECT_EQ("/tmp/x", options.stateDir);
  EXPECT_TRUE(options.empty);
  const SSettings& s = options.settings;
  EXPECT_EQ(2, s.progDumpVersion);
  EXPECT_EQ(3, s.versionResult);
  EXPECT_EQ(0x0200, s.version);
  EXPECT_EQ(77, s.build);
  EXPECT_EQ(SSettings::ESilence::kProgDump, s.silence);
  EXPECT_EQ(std::chrono::microseconds(2500), s.latency);
  EXPECT_TRUE(s.wireRate);
  EXPECT_TRUE(s.memoryProtected);
  EXPECT_EQ(SSettings::EFault::kAckCode, s.fault);
  EXPECT_EQ(4, s.faultAckCode);
  EXPECT_EQ(3u, s.faultAt);

  SProgramOptions other;
  ASSERT_TRUE(Parse(
      {"--no-progdump", "--silent", "all", "--fault", "no-reply", "--midi-api", "alsa"}, &other));
  EXPECT_EQ(SSettings::kNoProgDump, other.settings.progDumpVersion);
  EXPECT_EQ(SSettings::ESilence::kAll, other.settings.silence);
  EXPECT_EQ(1u, other.settings.faultAt) << "a fault without --fault-at hits the first request";
  EXPECT_EQ(SProgramOptions::EApi::kAlsa, other.api);
}

TEST(ParseOptions, RefusesWhatItDoesNotKnow) {
  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},
      {"--name"},
      {"--name", ""},
      {"--midi-api", "builtin"},
      {"--latency", "-1"},
      {"--latency", "x"},
      {"--fault", "sometimes"},
      {"--fault", "ack:200"},
      {"--fault-at", "0"},
      {"--version", "65536"},
      {"--progdump-version", "-2"},
      {"--help=yes"},
      {"--build", "12abc"},
      {"--silent", "some"},
  };
  for (const auto& words : bad) {
    SProgramOptions options;
    std::string error;
    EXPECT_FALSE(Parse(words, &options, &error)) << words[0];
    EXPECT_FALSE(error.empty());
  }
  SProgramOptions help;
  ASSERT_TRUE(Parse({"--help"}, &help));
  EXPECT_TRUE(help.help);
  EXPECT_NE(std::string::npos, Emulator::GetUsage().find("--fault-at"));
}

}  // namespace
