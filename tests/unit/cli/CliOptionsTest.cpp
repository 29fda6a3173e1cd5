/*
 * Checks how tamvex-cli turns its command line into options and what its help texts say. One table
 * pairs words with the options they must give, another pairs words with pieces of the message they
 * must be refused with, and a loop behind each table parses one row at a time into new output
 * objects. The remaining tests search the general and the per-command help as plain text, and try
 * the environment variable that can name the MIDI interface. Parsing reads that variable and also
 * asks the file system about some names, so its result depends on more than the words given.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace {

using Cli::ECommand;
using Cli::ParseOptions;
using Cli::SOptions;

// What a command line that fits fills in; fields left at their defaults are
// expected at their defaults.
struct SFits {
  // The words after the program's name, as a shell hands them over: quotes are already gone, so "A
  // B" is one word, and an empty string is a word of its own.
  std::vector<std::string> arguments;
  // Compared field by field, untouched defaults included. The label case for location 1 sets no
  // location, for instance, so it holds only while the default equals 0, which is what a typed 1
  // becomes.
  SOptions expected;
};

// The options of the command with what fill sets besides.
SOptions Expect(ECommand command, void (*fill)(SOptions*) = nullptr) {
  // Starting from the defaults means that a changed default usually moves the expected and the
  // parsed value together and passes unnoticed here.
  SOptions o;
  o.command = command;
  // Without a fill the command alone is expected, as for plain ports. A lambda converts to this
  // function pointer only if it captures nothing, so the cases spell their values out inside it.
  if (fill) {
    fill(&o);
  }
  return o;
}

// One item of compose. Made member by member: g++ 12 takes a nested brace
// list of these for a read of a string not yet made (maybe-uninitialized).
Cli::SComposeItem Item(const std::string& file, unsigned from, unsigned to,
                       const std::string& text) {
  Cli::SComposeItem item;
  item.from.file = file;
  // from and to count from 0, while text keeps the typed form that counts from 1. Item("b", 49, 1,
  // "b:50=2") is location 50 of b going to location 2 of the new bank.
  item.from.location = from;
  item.to = to;
  item.text = text;
  return item;
}

// The table is built in full before the first parse. A new option needs a row here, and a new
// field of SOptions needs its own comparison in the loop as well, since nothing compares the
// structures as a whole.
TEST(CliOptions, EveryCommandWithWhatItTakes) {
  using Ivra::MIDI::EMIDIApi;
  const SFits cases[] = {
      {{"ports"}, Expect(ECommand::kPorts)},
      {{"test", "--in", "A B", "--out=tamvex-drum:in"},
       Expect(ECommand::kTest,
              [](SOptions* o) {
                // Both ways to give a value are covered: the word after --in, and the rest of the
                // same word after the "=" of --out. The space and the colon stay part of the port
                // names.
                o->in = "A B";
                o->out = "tamvex-drum:in";
              })},
      // The common options before the command, its own after it.
      {{"--midi-api", "jack", "get-bank", "b", "--bank", "8", "--force"},
       Expect(ECommand::kGetBank,
              [](SOptions* o) {
                o->api = EMIDIApi::kJack;
                o->bank = 8;
                // FILE stands before --bank and --force here and is still found. The name stays
                // "b": parsing adds no ".tvx_bank" to it.
                o->file = "b";
                o->force = true;
              })},
      {{"--emulator", "get-bank", "--bank", "1", "b.tvx_bank"},
       Expect(ECommand::kGetBank,
              [](SOptions* o) {
                o->emulator = true;
                o->bank = 1;
                o->file = "b.tvx_bank";
              })},
      {{"send-bank", "--emulator", "--bank=1", "--", "--odd name.tvx_bank"},
       Expect(ECommand::kSendBank,
              [](SOptions* o) {
                o->emulator = true;
                o->bank = 1;
                // The "--" ends the options and is itself dropped, so the next word becomes FILE
                // with its dashes and its space. A word that begins with dashes is otherwise taken
                // for an option, as --verbose is after ports.
                o->file = "--odd name.tvx_bank";
              })},
      // The common options after the command too.
      {{"send-bank", "--bank", "2", "b", "--midi-api", "alsa", "--out", "o"},
       Expect(ECommand::kSendBank,
              [](SOptions* o) {
                o->api = EMIDIApi::kAlsa;
                o->bank = 2;
                o->file = "b";
                o->out = "o";
              })},
      {{"inspect", "x.tvx_bank", "--midi-api", "builtin"},
       Expect(ECommand::kInspect,
              [](SOptions* o) {
                // inspect refuses --in, --out and --emulator, but --midi-api is a common option
                // and has to pass here too.
                o->api = EMIDIApi::kBuiltin;
                o->file = "x.tvx_bank";
              })},
      {{"--midi-api=auto", "ports"},
       Expect(ECommand::kPorts, [](SOptions* o) { o->api = EMIDIApi::kAuto; })},
      // A value or FILE that is also a command's name stays what its place makes it.
      {{"test", "--in", "ports"}, Expect(ECommand::kTest, [](SOptions* o) { o->in = "ports"; })},
      // A script may add to a command line: the last of a repeated option holds.
      {{"test", "--in", "a", "--out", "o", "--in", "b"},
       Expect(ECommand::kTest,
              [](SOptions* o) {
                o->in = "b";
                o->out = "o";
              })},
      {{"inspect", "test"}, Expect(ECommand::kInspect, [](SOptions* o) { o->file = "test"; })},
      // A name in a folder, or one a "/" does not end.
      {{"inspect", "banks/a/b.tvx_bank"},
       Expect(ECommand::kInspect, [](SOptions* o) { o->file = "banks/a/b.tvx_bank"; })},
      {{"get-bank", "--bank", "1", "./b"},
       Expect(ECommand::kGetBank,
              [](SOptions* o) {
                o->bank = 1;
                o->file = "./b";
              })},
      // Locations 1 to 50 as the user counts them, 0 to 49 inside.
      {{"compose", "new", "a.tvx_bank:1", "b:50=2", "c:d:7=50", "--force"},
       Expect(ECommand::kCompose,
              [](SOptions* o) {
                o->file = "new";
                o->force = true;
                // An item is cut at its last colon, then at the first "=" after that. "c:d:7=50"
                // gives the file "c:d", the source 7 - 1 = 6 and the target 50 - 1 = 49. Without
                // "=L2" a program keeps its location, so "a.tvx_bank:1" goes from 0 to 0.
                o->items = {Item("a.tvx_bank", 0, 0, "a.tvx_bank:1"), Item("b", 49, 1, "b:50=2"),
                            Item("c:d", 6, 49, "c:d:7=50")};
              })},
      {{"compose", "--bank", "3", "new", "a:2=1", "a:1=2"},
       Expect(ECommand::kCompose,
              [](SOptions* o) {
                o->bank = 3;
                o->file = "new";
                // Two programs of one file trade places, which is allowed: it is a target given
                // twice that is refused. The items must stay in the order typed.
                o->items = {Item("a", 1, 0, "a:2=1"), Item("a", 0, 1, "a:1=2")};
              })},
      {{"label", "b.tvx_bank:12", "Kick heavy"},
       Expect(ECommand::kLabel,
              [](SOptions* o) {
                o->file = "b.tvx_bank";
                // 12 - 1 = 11. A label names no target, so whatever follows the last colon is the
                // location. That is why the "=" in the file name of the next case does no harm,
                // while "b:1=2" is refused with the location '1=2'.
                o->location = 11;
                o->text = "Kick heavy";
              })},
      // An empty TEXT removes the label; "--" lets a TEXT begin with a dash.
      {{"label", "a=b:c.tvx_bank:1", ""},
       Expect(ECommand::kLabel, [](SOptions* o) { o->file = "a=b:c.tvx_bank"; })},
      {{"label", "b:3", "--", "-- dry --"},
       Expect(ECommand::kLabel,
              [](SOptions* o) {
                o->file = "b";
                o->location = 2;
                // Only the separator is taken out; the text keeps its own dashes at both ends.
                o->text = "-- dry --";
              })},
      {{"send-bank", "--bank", "3", "b", "--backup"},
       Expect(ECommand::kSendBank,
              [](SOptions* o) {
                o->bank = 3;
                o->file = "b";
                o->backup = true;
              })},
      {{"send-bank", "--bank", "3", "b", "--backup-dir", "my copies"},
       Expect(ECommand::kSendBank,
              [](SOptions* o) {
                o->bank = 3;
                o->file = "b";
                // The folder does not switch backup on: that field is expected at its default, so
                // code that reads backup alone does not learn that a folder was given.
                o->backupDir = "my copies";
              })},
      {{"get-program", "--bank", "2", "--location", "50", "p", "--force"},
       Expect(ECommand::kGetProgram,
              [](SOptions* o) {
                o->bank = 2;
                // The upper end of the range: 50 becomes 49.
                o->location = 49;
                o->file = "p";
                o->force = true;
              })},
      {{"send-program", "--emulator", "--location=1", "--bank", "8", "p"},
       Expect(ECommand::kSendProgram,
              [](SOptions* o) {
                o->emulator = true;
                o->bank = 8;
                // The lower end: 1 becomes 0. So 0 is a real location and cannot stand for "none
                // given"; a missing --location is refused while parsing instead.
                o->location = 0;
                o->file = "p";
              })},
      {{"send-program", "--bank", "1", "--location", "7", "p", "--no-backup"},
       Expect(ECommand::kSendProgram,
              [](SOptions* o) {
                o->bank = 1;
                o->location = 6;
                o->file = "p";
                // --no-backup and --backup-dir each fit on their own, as here and in the next
                // case; the two together are refused.
                o->noBackup = true;
              })},
      {{"send-program", "--bank", "1", "--location", "7", "p", "--backup-dir", "d"},
       Expect(ECommand::kSendProgram,
              [](SOptions* o) {
                o->bank = 1;
                o->location = 6;
                o->file = "p";
                o->backupDir = "d";
              })},
      {{"--emulator", "backup", "drum", "--force"},
       Expect(ECommand::kBackup,
              [](SOptions* o) {
                o->emulator = true;
                o->file = "drum";
                o->force = true;
              })},
      {{"restore", "--in", "i", "drum", "--no-backup"},
       Expect(ECommand::kRestore,
              [](SOptions* o) {
                o->in = "i";
                o->file = "drum";
                o->noBackup = true;
              })},
      // --help and --version win over everything else on the line.
      {{"--help"}, Expect(ECommand::kNone, [](SOptions* o) { o->help = true; })},
      {{"dance", "--bank", "9", "--help"},
       Expect(ECommand::kNone, [](SOptions* o) { o->help = true; })},
      {{"get-bank", "--version"}, Expect(ECommand::kNone, [](SOptions* o) { o->version = true; })},
      {{"-V"}, Expect(ECommand::kNone, [](SOptions* o) { o->version = true; })},
      // After a command, the help is that command's.
      {{"-h"}, Expect(ECommand::kNone, [](SOptions* o) { o->help = true; })},
      {{"get-bank", "--help"},
       Expect(ECommand::kNone,
              [](SOptions* o) {
                // command stays kNone, so a caller that acts on command does not start a transfer,
                // and helpCommand says whose help is wanted. The missing --bank and FILE are not
                // reported either, because help comes before those checks.
                o->help = true;
                o->helpCommand = ECommand::kGetBank;
              })},
      {{"--emulator", "backup", "-h"},
       Expect(ECommand::kNone,
              [](SOptions* o) {
                // A common option read before the help is still recorded. In the "dance" case
                // above, by contrast, neither the unknown command nor the bad bank leaves a trace.
                o->emulator = true;
                o->help = true;
                o->helpCommand = ECommand::kBackup;
              })},
      {{"-q", "ports", "--json"},
       Expect(ECommand::kPorts,
              [](SOptions* o) {
                o->quiet = true;
                o->json = true;
              })},
      {{"inspect", "./-", "--quiet"},
       Expect(ECommand::kInspect,
              [](SOptions* o) {
                o->quiet = true;
                // The "./" has to survive parsing: a bare "-" is refused as standard input or
                // output, so this is how a file of that name is given.
                o->file = "./-";
              })},
  };
  for (const SFits& c : cases) {
    std::string words;
    for (const std::string& word : c.arguments) {
      words += " " + word;
    }
    // The joined words are added to the message of a check that fails below. Without them a
    // failure would show only a line of the loop, which the rows share.
    SCOPED_TRACE(words);
    // New for each row, so that nothing set by one command line can satisfy the checks of the
    // next.
    SOptions o;
    std::string error;
    // ASSERT leaves the test at the first row that does not parse, and the rows after it do not
    // run. The comparisons below use EXPECT, so one run shows all the fields that differ.
    ASSERT_TRUE(ParseOptions(c.arguments, &o, &error)) << error;
    EXPECT_EQ(o.command, c.expected.command);
    EXPECT_EQ(o.in, c.expected.in);
    EXPECT_EQ(o.out, c.expected.out);
    EXPECT_EQ(o.emulator, c.expected.emulator);
    EXPECT_EQ(o.bank, c.expected.bank);
    EXPECT_EQ(o.file, c.expected.file);
    EXPECT_EQ(o.force, c.expected.force);
    // Needs SComposeItem to have an equality operator. Comparing vectors checks the number of
    // items and their order too.
    EXPECT_EQ(o.items, c.expected.items);
    EXPECT_EQ(o.location, c.expected.location);
    EXPECT_EQ(o.text, c.expected.text);
    EXPECT_EQ(o.backup, c.expected.backup);
    EXPECT_EQ(o.backupDir, c.expected.backupDir);
    EXPECT_EQ(o.noBackup, c.expected.noBackup);
    EXPECT_EQ(o.api, c.expected.api);
    EXPECT_EQ(o.help, c.expected.help);
    EXPECT_EQ(o.helpCommand, c.expected.helpCommand);
    EXPECT_EQ(o.version, c.expected.version);
    EXPECT_EQ(o.quiet, c.expected.quiet);
    EXPECT_EQ(o.json, c.expected.json);
  }
}

// The rows also settle which complaint wins where several would fit: "compose" alone asks for OUT,
// and SRC is asked for only once OUT is there. The rows with /tmp need that folder on the host,
// since nothing in the spelling "/tmp" marks a folder. --force does not lift the refusal of a
// folder.
TEST(CliOptions, CommandLinesThatDoNotFit) {
  // Our own reasons in full; CLI11's by the words that carry them.
  struct SCase {
    std::vector<std::string> arguments;
    // The pieces are searched for one by one, in any order and with any text between them, so
    // {"--bank", "must be 1 to 8, not '0'"} does not depend on how CLI11 joins the two. An empty
    // list would check the refusal alone.
    std::vector<const char*> error;
  };
  // A number has one accepted spelling, plain digits without a sign or a leading zero: 07, +7, 010
  // and 0x1 are refused, and the message repeats the word as typed. Limits are tried just outside
  // the range: banks 0 and 9, locations 0 and 51, a label of 101 characters.
  const SCase cases[] = {
      {{}, {"no command"}},
      {{"dance"}, {"unknown command 'dance'"}},
      {{"backup"}, {"DIR", "required"}},
      {{"restore", "a", "b"}, {"restore takes one DIR"}},
      {{"backup", "--bank", "1", "drum"}, {"backup takes no --bank"}},
      {{"restore", "drum", "--backup"}, {"restore takes no --backup"}},
      {{"backup", "drum", "--no-backup"}, {"backup takes no --no-backup"}},
      {{"get-bank", "--bank", "1", "b", "--backup"}, {"get-bank takes no --backup"}},
      {{"send-bank", "--bank", "1", "b", "--backup-dir"}, {"--backup-dir", "missing"}},
      {{"send-bank", "--bank", "1", "b", "--backup=yes"}, {"--backup takes no value"}},
      {{"--backup", "send-bank", "--bank", "1", "b"}, {"--backup belongs after send-bank"}},
      {{"ports", "--verbose"}, {"unknown option --verbose"}},
      {{"--verbose", "ports"}, {"unknown option --verbose"}},
      {{"test", "-x"}, {"unknown option -x"}},
      {{"ports", "extra"}, {"ports takes no FILE"}},
      {{"ports", "--in", "x"}, {"ports takes no --in, --out or --emulator"}},
      {{"test", "--in"}, {"--in", "missing"}},
      {{"test", "--emulator", "--out", "x"},
       {"--emulator names both ports: give it without --in and --out"}},
      {{"test", "--force"}, {"test takes no --force"}},
      {{"test", "--bank", "2"}, {"test takes no --bank"}},
      {{"get-bank", "b"}, {"--bank", "required"}},
      {{"get-bank", "--bank", "1"}, {"FILE", "required"}},
      {{"get-bank", "--bank", "1", "a", "b"}, {"get-bank takes one FILE"}},
      {{"--bank", "1", "get-bank", "b"}, {"--bank belongs after get-bank"}},
      {{"--force", "ports"}, {"ports takes no --force"}},
      {{"--bank", "1"},
       {"--bank belongs after its command (get-bank, send-bank, get-program, send-program or "
        "compose)"}},
      {{"--location", "1"}, {"--location belongs after its command (get-program or send-program)"}},
      {{"get-program", "--bank", "1", "p"}, {"--location", "required"}},
      {{"send-program", "--location", "1", "p"}, {"--bank", "required"}},
      {{"get-program", "--bank", "1", "--location", "0", "p"},
       {"--location", "must be 1 to 50, not '0'"}},
      {{"get-program", "--bank", "1", "--location", "51", "p"},
       {"--location", "must be 1 to 50, not '51'"}},
      {{"send-program", "--bank", "1", "--location", "07", "p"},
       {"--location", "must be 1 to 50, not '07'"}},
      {{"send-program", "--bank", "1", "--location", "+7", "p"},
       {"--location", "must be 1 to 50, not '+7'"}},
      {{"send-program", "--bank", "1", "--location", "", "p"},
       {"--location", "must be 1 to 50, not ''"}},
      {{"get-program", "--bank", "1", "--location", "2", ""},
       {"FILE is empty: give the name of a bank file"}},
      {{"get-program", "--bank", "1", "--location", "2", "p", "--backup-dir", "d"},
       {"get-program takes no --backup-dir"}},
      {{"send-program", "--bank", "1", "--location", "2", "p", "--backup"},
       {"send-program takes no --backup"}},
      {{"send-program", "--bank", "1", "--location", "2", "p", "--no-backup", "--backup-dir", "d"},
       {"--no-backup and --backup-dir do not go together"}},
      {{"send-bank", "--bank", "1", "--location", "2", "b"}, {"send-bank takes no --location"}},
      {{"get-bank", "b", "--bank"}, {"--bank", "missing"}},
      {{"get-bank", "--bank", "0", "b"}, {"--bank", "must be 1 to 8, not '0'"}},
      {{"get-bank", "--bank", "9", "b"}, {"--bank", "must be 1 to 8, not '9'"}},
      {{"get-bank", "--bank", "01", "b"}, {"--bank", "must be 1 to 8, not '01'"}},
      {{"get-bank", "--bank", "010", "b"}, {"--bank", "must be 1 to 8, not '010'"}},
      {{"get-bank", "--bank", "0x1", "b"}, {"--bank", "must be 1 to 8, not '0x1'"}},
      {{"send-bank", "--bank", "1", "b", "--force"}, {"send-bank takes no --force"}},
      {{"inspect", "--bank", "1", "b"}, {"inspect takes no --bank"}},
      {{"inspect", "--emulator", "b"}, {"inspect takes no --in, --out or --emulator"}},
      {{"test", "--midi-api", "coremidi"},
       {"--midi-api", "must be alsa, jack, builtin or auto, not 'coremidi'"}},
      {{"test", "--midi-api", "ALSA"}, {"--midi-api", "must be alsa, jack, builtin or auto"}},
      {{"test", "--emulator=yes"}, {"--emulator takes no value"}},
      {{"get-bank", "--bank", "1", "b", "--force=no"}, {"--force takes no value"}},
      {{"--help=yes"}, {"--help takes no value"}},
      // Standard input and output are no files here.
      {{"inspect", "-"}, {"FILE '-': standard input and output are not read or written"}},
      {{"get-bank", "--bank", "1", "-"}, {"FILE '-'", "(a file named - is ./-)"}},
      {{"backup", "-"}, {"DIR '-'"}},
      {{"compose", "out", "--", "-:1"}, {"SRC '-'"}},
      {{"compose", "-", "a:1"}, {"OUT '-'"}},
      {{"label", "--", "-:1", "Kick"}, {"FILE '-'"}},
      {{"send-bank", "--bank", "1", "b", "--backup-dir", "-"}, {"--backup-dir '-'"}},
      {{"compose", "out", "a:1", "--json"}, {"compose takes no --json"}},
      {{"label", "a:1", "Kick", "--json"}, {"label takes no --json"}},
      // No name, or a folder's: get-bank would write a hidden ".tvx_bank".
      {{"get-bank", "--bank", "1", ""}, {"FILE is empty: give the name of a bank file"}},
      {{"send-bank", "--bank", "1", ""}, {"FILE is empty: give the name of a bank file"}},
      {{"inspect", ""}, {"FILE is empty: give the name of a bank file"}},
      {{"get-bank", "--bank", "1", "banks/"},
       {"FILE 'banks/' ends in '/': give the name of a bank file"}},
      {{"send-bank", "--bank", "1", "/"}, {"FILE '/' ends in '/': give the name of a bank file"}},
      {{"inspect", "a/b//"}, {"FILE 'a/b//' ends in '/': give the name of a bank file"}},
      {{"compose", "", "a:1"}, {"OUT is empty: give the name of a bank file"}},
      {{"compose", "banks/", "a:1"}, {"OUT 'banks/' ends in '/': give the name of a bank file"}},
      {{"compose", "new"}, {"SRC:L[=L2]... is required"}},
      {{"compose"}, {"OUT is required"}},
      {{"compose", "new", "a.tvx_bank"}, {"'a.tvx_bank' is not SRC:L or SRC:L=L2"}},
      {{"compose", "new", ":3"}, {"':3' is not SRC:L or SRC:L=L2"}},
      {{"compose", "new", "a:"}, {"location must be 1 to 50, not ''"}},
      {{"compose", "new", "a:0"}, {"location must be 1 to 50, not '0'"}},
      {{"compose", "new", "a:51"}, {"location must be 1 to 50, not '51'"}},
      {{"compose", "new", "a:007"}, {"location must be 1 to 50, not '007'"}},
      {{"compose", "new", "a:+1"}, {"location must be 1 to 50, not '+1'"}},
      {{"compose", "new", "a:1=0"}, {"location must be 1 to 50, not '0'"}},
      {{"compose", "new", "a:1="}, {"location must be 1 to 50, not ''"}},
      {{"compose", "new", "a:1=2=3"}, {"location must be 1 to 50, not '2=3'"}},
      {{"compose", "new", "a:1", "b:5=1"}, {"location 1 of OUT is given twice: a:1 and b:5=1"}},
      {{"compose", "--bank", "9", "new", "a:1"}, {"--bank", "must be 1 to 8, not '9'"}},
      {{"compose", "--emulator", "new", "a:1"}, {"compose takes no --in, --out or --emulator"}},
      {{"label", "b:1"}, {"TEXT is required"}},
      {{"label"}, {"FILE:L is required"}},
      {{"label", "b:1", "Kick", "heavy"},
       {"label takes FILE:L and one TEXT (put a TEXT of several words in quotes)"}},
      {{"label", "b:1=2", "Kick"}, {"location must be 1 to 50, not '1=2'"}},
      {{"label", "b", "Kick"}, {"'b' is not FILE:L"}},
      {{"label", "b:1", "two\nlines"}, {"TEXT: Label holds a control character or a line break"}},
      {{"label", "b:1", std::string(101, 'x')},
       {"TEXT: Label too long (101 characters, max is 100)"}},
      {{"label", "b:1", "\xff\xfe"}, {"TEXT is not valid UTF-8"}},
      // A byte of the command line that did not decode, as the file names'
      // conversion keeps it: right in a file name, not in a label.
      {{"label", "b:1", "caf\xf4\x80\x83\xa9"}, {"TEXT is not valid UTF-8"}},
      // A folder names no file to write.
      {{"compose", "--force", ".", "b:1"}, {"OUT '.' is a folder: give the name of a bank file"}},
      {{"compose", "..", "b:1"}, {"OUT '..' is a folder"}},
      {{"compose", "banks/..", "b:1"}, {"OUT 'banks/..' is a folder"}},
      {{"compose", "/", "b:1"}, {"OUT '/' ends in '/'"}},
      {{"compose", "/tmp", "b:1"}, {"OUT '/tmp' is a folder"}},
      {{"get-bank", "--bank", "1", "."}, {"FILE '.' is a folder"}},
      {{"get-program", "--bank", "1", "--location", "1", "/tmp/."}, {"FILE '/tmp/.' is a folder"}},
      {{"label", "--force", "b:1", "x"}, {"label takes no --force"}},
      {{"label", "--bank", "1", "b:1", "x"}, {"label takes no --bank"}},
  };
  for (const SCase& c : cases) {
    std::string words;
    for (const std::string& word : c.arguments) {
      words += " " + word;
    }
    SCOPED_TRACE(words);
    SOptions o;
    std::string error;
    // EXPECT, not ASSERT, so the message is still examined and the later rows still run. What o
    // holds after a refusal is not checked.
    EXPECT_FALSE(ParseOptions(c.arguments, &o, &error));
    for (const char* part : c.error) {
      EXPECT_NE(error.find(part), std::string::npos) << error;
    }
  }
}

TEST(CliOptions, UsageShowsEveryCommandAndOption) {
  const std::string usage = Cli::GetUsage();
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with"
  // and any other text gives npos.
  EXPECT_EQ(usage.rfind("Usage: tamvex-cli COMMAND [OPTIONS]\n", 0), 0u) << usage;
  // Adjacent literals join, so the inspect line, broken over two rows here, is one entry. An entry
  // ending in a newline fixes its line to the end; one without leaves open what follows. Spaces
  // count, so realigning the columns of the usage means changing these entries too.
  for (const char* line : {
           "  ports                                          list the MIDI inputs and outputs\n",
           "  test      [--in NAME] [--out NAME]             handshake with the drum\n",
           "  get-bank  [--in NAME] [--out NAME] --bank N FILE [--force]\n",
           "  inspect   FILE                                 list and check the programs of a bank "
           "file\n",
           "  compose   [--bank N] OUT SRC:L[=L2]... [--force]\n",
           "  label     FILE:L TEXT                          label the program at location L of "
           "FILE\n",
           "  send-bank [--in NAME] [--out NAME] --bank N FILE [--backup] [--backup-dir DIR]\n",
           "  backup    [--in NAME] [--out NAME] DIR [--force]\n",
           "  get-program [--in NAME] [--out NAME] --bank N --location L FILE [--force]\n",
           "  send-program [--in NAME] [--out NAME] --bank N --location L FILE [--backup-dir DIR] "
           "[--no-backup]\n",
           "  --location L            the location in the bank, 1 to 50\n",
           "  restore   [--in NAME] [--out NAME] DIR [--no-backup]\n",
           "  --backup                first save the bank as the drum holds it",
           "  --backup-dir DIR        the safety copy goes into DIR instead\n",
           "  --no-backup             no safety copy of each bank first",
           "  --emulator              both ports \"Tamvex Emulator\"",
           "  --midi-api API          alsa, jack, builtin or auto (default: TAMVEX_MIDI_API",
           "  --bank N                the drum's bank, 1 to 8\n",
           "  --force                 replace existing bank files (FILE, OUT, or those in DIR)\n",
           "  -h, --help              show this text (after a command: that command's)\n",
           "  -V, --version           show the program's version\n",
           "  -q, --quiet             no progress and no line on success",
           "  --json                  the result as one JSON document on stdout",
           "Exit codes: 0 success, 1 failure, 2 usage, 128+N stopped by signal N (130\n"
           "Ctrl-C, 129 SIGHUP, 131 SIGQUIT, 143 SIGTERM).\n",
       }) {
    EXPECT_NE(usage.find(line), std::string::npos) << line << "\nin\n" << usage;
  }
  // Each option once, though two commands take --bank.
  EXPECT_EQ(usage.find("  --bank N "), usage.rfind("  --bank N "));
}

// A command's help holds what that command takes, and nothing another
// command takes.
TEST(CliOptions, EachCommandHasItsOwnHelp) {
  // The text compared below runs on through the blank line to the description, so the order of the
  // help's first lines is fixed along with their words.
  const std::string help = Cli::GetUsage(ECommand::kGetBank);
  EXPECT_EQ(help.rfind("Usage: tamvex-cli get-bank [--in NAME] [--out NAME] --bank N FILE "
                       "[--force]\n\nSave bank N of the drum to FILE.\n",
                       0),
            0u)
      << help;
  // Two spaces in front and one behind match the list of options and not the command line at the
  // top, where --in follows a bracket and --bank a single space.
  for (const char* option :
       {"  --in NAME ", "  --out NAME ", "  --emulator ", "  --bank N ", "  --force ",
        "  --midi-api API ", "  -q, --quiet ", "  --json ", "  -h, --help "}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << "\nin\n" << help;
  }
  // Bare names, so a mention anywhere in the text fails. "--backup" would catch --backup-dir as
  // well, but not --no-backup, which has a letter before "-backup" and therefore needs its own
  // entry.
  for (const char* option : {"--location", "--backup", "--no-backup", "Commands:"}) {
    EXPECT_EQ(help.find(option), std::string::npos) << option << "\nin\n" << help;
  }
  // No ports, no --json where there is no document.
  const std::string label = Cli::GetUsage(ECommand::kLabel);
  // Parsing refuses --json after label, so the help must not offer it, while -q is a common option
  // and must remain.
  EXPECT_EQ(label.find("--json"), std::string::npos) << label;
  EXPECT_EQ(label.find("--in NAME"), std::string::npos) << label;
  EXPECT_NE(label.find("  -q, --quiet "), std::string::npos) << label;
}

// TAMVEX_MIDI_API is held to the names --midi-api takes, unless the option
// is given.
TEST(CliOptions, ABadMidiApiVariableIsAUsageError) {
  const char* old = std::getenv("TAMVEX_MIDI_API");
  // Copied before the first setenv, which may change the storage getenv points to. From then on
  // old is only tested for null: that tells an unset variable from an empty one, which saved alone
  // cannot.
  const std::string saved = old ? old : "";
  ::setenv("TAMVEX_MIDI_API", "bogus", 1);
  SOptions o;
  std::string error;
  EXPECT_FALSE(ParseOptions({"ports"}, &o, &error));
  // Compared in full. "ports" fits by itself, so the variable is the only reason to refuse.
  EXPECT_EQ(error, "TAMVEX_MIDI_API: 'bogus' is not alsa, jack, builtin or auto");
  // The variable still holds "bogus" here: with the option given, its value is not held against
  // the command line.
  EXPECT_TRUE(ParseOptions({"--midi-api", "builtin", "ports"}, &o, &error)) << error;
  ::setenv("TAMVEX_MIDI_API", "", 1);
  // An empty variable counts as none. o and error are used again from call to call, so only the
  // return value is checked from here on.
  EXPECT_TRUE(ParseOptions({"ports"}, &o, &error)) << error;
  ::setenv("TAMVEX_MIDI_API", "jack", 1);
  // A good name passes; which interface ends up in o is not checked.
  EXPECT_TRUE(ParseOptions({"ports"}, &o, &error)) << error;
  // The checks above are EXPECTs, so a failed one still gets here. A value left behind would reach
  // later parses in the same process, as those without --midi-api depend on it.
  if (old) {
    ::setenv("TAMVEX_MIDI_API", saved.c_str(), 1);
  } else {
    ::unsetenv("TAMVEX_MIDI_API");
  }
}
}  // namespace
