#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace {

using Cli::ECommand;
using Cli::ParseOptions;
using Cli::SOptions;

TEST(CliOptions, EveryCommandWithWhatItTakes) {
  SOptions o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"ports"}, &o, &error)) << error;
  EXPECT_EQ(o.command, ECommand::kPorts);

  ASSERT_TRUE(ParseOptions({"test", "--in", "A B", "--out=tamvex-drum:in"}, &o, &error)) << error;
  EXPECT_EQ(o.command, ECommand::kTest);
  EXPECT_EQ(o.in, "A B");
  EXPECT_EQ(o.out, "tamvex-drum:in");

  ASSERT_TRUE(
      ParseOptions({"--midi-api", "jack", "get-bank", "b", "--bank", "8", "--force"}, &o, &error))
      << error;
  EXPECT_EQ(o.command, ECommand::kGetBank);
  EXPECT_EQ(o.bank, 8);
  EXPECT_EQ(o.file, "b");
  EXPECT_TRUE(o.force);
  EXPECT_EQ(o.api, Ivra::MIDI::EMIDIApi::kJack);
  EXPECT_FALSE(o.in.has_value());

  ASSERT_TRUE(ParseOptions({"send-bank", "--emulator", "--bank=1", "--", "--odd name.tvx_bank"}, &o,
                           &error))
      << error;
  EXPECT_EQ(o.command, ECommand::kSendBank);
  EXPECT_TRUE(o.emulator);
  EXPECT_EQ(o.bank, 1);
  EXPECT_EQ(o.file, "--odd name.tvx_bank");

  ASSERT_TRUE(ParseOptions({"inspect", "x.tvx_bank", "--midi-api", "builtin"}, &o, &error))
      << error;
  EXPECT_EQ(o.command, ECommand::kInspect);

  ASSERT_TRUE(ParseOptions({"--help"}, &o, &error));
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(ParseOptions({"get-bank", "--version"}, &o, &error));
  EXPECT_TRUE(o.version);
}

TEST(CliOptions, CommandLinesThatDoNotFit) {
  struct SCase {
    std::vector<std::string> arguments;
    const char* error;
  };
  const SCase cases[] = {
      {{}, "no command"},
      {{"backup"}, "unknown command 'backup'"},
      {{"ports", "--verbose"}, "unknown option --verbose"},
      {{"ports", "extra"}, "ports takes no FILE"},
      {{"ports", "--in", "x"}, "ports takes no --in, --out or --emulator"},
      {{"test", "--in"}, "--in needs a value"},
      {{"test", "--emulator", "--out", "x"},
       "--emulator names both ports: give it without --in and --out"},
      {{"test", "--force"}, "test takes no --force"},
      {{"test", "--bank", "2"}, "test takes no --bank"},
      {{"get-bank", "b"}, "get-bank needs --bank N (1 to 8)"},
      {{"get-bank", "--bank", "1"}, "get-bank needs a FILE"},
      {{"get-bank", "--bank", "1", "a", "b"}, "get-bank takes one FILE"},
      {{"get-bank", "--bank", "0", "b"}, "--bank must be 1 to 8, not '0'"},
      {{"get-bank", "--bank", "9", "b"}, "--bank must be 1 to 8, not '9'"},
      {{"get-bank", "--bank", "01", "b"}, "--bank must be 1 to 8, not '01'"},
      {{"send-bank", "--bank", "1", "b", "--force"}, "send-bank takes no --force"},
      {{"inspect", "--bank", "1", "b"}, "inspect takes no --bank"},
      {{"inspect", "--emulator", "b"}, "inspect takes no --in, --out or --emulator"},
      {{"test", "--midi-api", "coremidi"},
       "--midi-api must be alsa, jack, builtin or auto, not 'coremidi'"},
      {{"test", "--emulator=yes"}, "--emulator takes no value"},
  };
  for (const SCase& c : cases) {
    SOptions o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.arguments, &o, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
