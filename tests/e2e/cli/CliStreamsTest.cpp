#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli/CliFixture.h"

// Where each byte of tamvex-cli goes, as scripts, cron jobs and people at a
// terminal see it: results on stdout, the progress on stderr and only on a
// terminal, nothing else on a run that went well.

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using TamvexTest::CCliProcess;
using TamvexTest::CliProgram;
using TamvexTest::CountUpdates;
using json = nlohmann::json;

class CliStreams : public CliProgram {
protected:
  CCliProcess::SOutcome Run(const std::vector<std::string>& arguments, unsigned terminals) {
    return Cli(arguments, milliseconds(30000), terminals);
  }
  // A program's stdout and stderr to files of its choosing, through a shell.
  CCliProcess::SOutcome Redirected(const std::vector<std::string>& arguments,
                                   const std::string& redirections) {
    std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" " + redirections,
                                      TAMVEX_CLI_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return CCliProcess::Run("/bin/sh", words, Environment());
  }
};

// Every command of a kind, on every pairing of pipes and terminals, plain,
// quiet and as JSON.
TEST_F(CliStreams, ResultsGoToStdoutAndProgressToATerminalOnStderr) {
  ASSERT_EQ(Cli({"get-bank", "--emulator", "--bank", "2", File("b")}).exit, 0);
  const struct {
    std::vector<std::string> arguments;
    bool progress;          // the command shows progress on a terminal
    std::string plain;      // stdout without --json
    bool resultWhenQuiet;   // a listing, not a completion line
    const char* jsonField;  // a field every document of the command has
  } commands[] = {
      {{"ports"}, false, "in: Tamvex Emulator\nout: Tamvex Emulator\n", true, "inputs"},
      {{"inspect", File("b.tvx_bank")}, false, "", true, "programs"},
      {{"test", "--emulator"}, false, "Ready to roll\n", false, "status"},
      {{"get-bank", "--emulator", "--bank", "3", "--force", File("c")},
       true,
       "Bank 3 saved to file c.\n",
       false,
       "status"},
  };
  const std::string inspected = Cli({"inspect", File("b.tvx_bank")}).out;
  ASSERT_EQ(TamvexTest::Lines(inspected).size(), 46u) << inspected;
  for (const auto& c : commands) {
    for (const unsigned terminals : std::initializer_list<unsigned>{
             CCliProcess::kNoTerminal, CCliProcess::kOutTerminal, CCliProcess::kErrTerminal,
             CCliProcess::kOutTerminal | CCliProcess::kErrTerminal}) {
      for (const bool quiet : {false, true}) {
        for (const bool asJson : {false, true}) {
          std::vector<std::string> arguments = c.arguments;
          if (quiet) {
            arguments.emplace_back("--quiet");
          }
          if (asJson) {
            arguments.emplace_back("--json");
          }
          SCOPED_TRACE(arguments.front() + " out " +
                       ((terminals & CCliProcess::kOutTerminal) ? "terminal" : "pipe") + ", err " +
                       ((terminals & CCliProcess::kErrTerminal) ? "terminal" : "pipe") +
                       (quiet ? " --quiet" : "") + (asJson ? " --json" : ""));
          const CCliProcess::SOutcome r = Run(arguments, terminals);
          ASSERT_EQ(r.exit, 0) << r.err;
          // No message on a run that went well.
          EXPECT_EQ(r.err, "");
          const bool drawn = c.progress && !quiet && (terminals & CCliProcess::kErrTerminal);
          if (drawn) {
            EXPECT_GT(CountUpdates(r.progress, "Getting bank 3: program "), 0u) << r.progress;
            EXPECT_EQ(TamvexTest::Shown(r.progress).size(), 1u) << r.progress;
          } else {
            EXPECT_EQ(r.progress, "");
          }
          if (asJson) {
            const json document = json::parse(r.out, nullptr, false);
            ASSERT_FALSE(document.is_discarded()) << r.out;
            EXPECT_TRUE(document.contains(c.jsonField)) << r.out;
            // Nothing on stdout but the document, whatever --quiet says.
            EXPECT_EQ(r.out.back(), '\n');
          } else if (quiet && !c.resultWhenQuiet) {
            EXPECT_EQ(r.out, "");
          } else {
            EXPECT_EQ(r.out, c.plain.empty() ? inspected : c.plain);
          }
        }
      }
    }
  }
  ExpectNoTemporaryFolder();
}

// The progress line fits the terminal it is drawn on, as narrow as it is:
// one that wrapped would leave a line per update.
TEST_F(CliStreams, TheProgressLineFitsTheTerminalsWidth) {
  for (const unsigned short columns : {60, 30}) {
    SCOPED_TRACE(columns);
    CCliProcess process;
    process.SetColumns(columns);
    ASSERT_TRUE(process.Start({"backup", "--emulator", File("drum " + std::to_string(columns))},
                              Environment(), CCliProcess::kErrTerminal));
    const CCliProcess::SOutcome r = process.Wait(milliseconds(30000));
    ASSERT_EQ(r.exit, 0) << r.err;
    size_t drawn = 0;
    for (size_t at = r.progress.find('\r'); at != std::string::npos;
         at = r.progress.find('\r', at + 1)) {
      const size_t end = r.progress.find_first_of("\r\n", at + 1);
      const std::string line = r.progress.substr(at + 1, end - at - 1);
      EXPECT_LT(line.size(), columns) << line;
      ++drawn;
    }
    // A program's update for each of 8 times 50 programs, and the ends.
    EXPECT_GT(drawn, 400u);
    EXPECT_EQ(TamvexTest::Shown(r.progress).size(), 1u);
  }
}

// A failure is told on stderr whatever --quiet says, and a cron job's mail
// holds that line alone.
TEST_F(CliStreams, AFailureIsToldEvenWhenQuiet) {
  for (const unsigned terminals :
       std::initializer_list<unsigned>{CCliProcess::kNoTerminal, CCliProcess::kErrTerminal}) {
    const CCliProcess::SOutcome r =
        Run({"--quiet", "get-bank", "--emulator", "--bank", "1", File("no folder/b")}, terminals);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tamvex-cli: Unable to write to folder " + File("no folder") +
                         ": No such file or folder\n");
  }
}

// The documents hold what the plain output says, by name: numbers as
// numbers, names as they are, and a backup's and a restore's banks one by
// one.
TEST_F(CliStreams, JsonDocumentsNameEveryField) {
  const fs::path drum = m_files / "drum";
  json backup = json::parse(Cli({"--json", "backup", "--emulator", drum.string()}).out);
  EXPECT_EQ(backup["command"], "backup");
  EXPECT_EQ(backup["ok"], true);
  EXPECT_EQ(backup["exit"], 0);
  EXPECT_EQ(backup["folder"], drum.string());
  EXPECT_EQ(backup["status"],
            "Banks 1 to 7 backed up into folder drum. Bank 8 is empty: no file for it.");
  ASSERT_EQ(backup["banks"].size(), 8u) << backup.dump();
  EXPECT_EQ(backup["banks"][0],
            json({{"bank", 1}, {"result", "saved"}, {"file", "Bank 1.tvx_bank"}}));
  EXPECT_EQ(backup["banks"][7], json({{"bank", 8}, {"result", "empty, no file"}}));

  json restore = json::parse(Cli({"restore", "--emulator", drum.string(), "--json"}).out);
  EXPECT_EQ(restore["ok"], true) << restore.dump();
  ASSERT_EQ(restore["banks"].size(), 7u) << restore.dump();
  EXPECT_EQ(restore["banks"][2]["bank"], 3);
  EXPECT_EQ(restore["banks"][2]["result"], "sent");
  EXPECT_EQ(restore["banks"][2]["stored"], restore["banks"][2]["programs"]);
  EXPECT_TRUE(restore["banks"][2].contains("safetyCopy")) << restore.dump();

  // A failure is a document too, with its text, beside the line on stderr.
  const CCliProcess::SOutcome failed = Cli({"--json", "backup", "--emulator", drum.string()});
  EXPECT_EQ(failed.exit, 1);
  const json refused = json::parse(failed.out);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["exit"], 1);
  EXPECT_EQ(refused["errors"],
            json::array({"\"Bank 1.tvx_bank\" already exists. Give --force to replace it."}));
  EXPECT_EQ("tamvex-cli: " + refused["errors"][0].get<std::string>() + "\n", failed.err);

  // inspect: the location as the commands take it, the bank code a number.
  const json inspected =
      json::parse(Cli({"inspect", "--json", (drum / "Bank 2.tvx_bank").string()}).out);
  EXPECT_EQ(inspected["ok"], true);
  const json& first = inspected["programs"][0];
  EXPECT_EQ(first["entry"], "Program 000.tvxp");
  EXPECT_EQ(first["location"], 1);
  EXPECT_EQ(first["bank"], 0x41);
  EXPECT_EQ(first["verdict"], "OK");
  EXPECT_EQ(first["fingerprint"].get<std::string>().size(), 8u);
  ExpectNoTemporaryFolder();
}

// Output that does not get through fails the command, with the reason on
// stderr; a failed stderr fails it too, silently.
TEST_F(CliStreams, AFailedWriteIsAFailure) {
  ASSERT_EQ(Cli({"get-bank", "--emulator", "--bank", "2", File("b")}).exit, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"ports"},
      {"ports", "--json"},
      {"inspect", File("b.tvx_bank")},
      {"--help"},
      {"get-bank", "--help"},
      {"--version"},
      {"test", "--emulator"},
  };
  for (const auto& arguments : commands) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    const CCliProcess::SOutcome r = Redirected(arguments, ">/dev/full");
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "tamvex-cli: cannot write to standard output: No space left on device\n");
  }
  // A usage error keeps its own exit code.
  EXPECT_EQ(Redirected({"dance"}, "2>/dev/full").exit, 2);
  EXPECT_EQ(Redirected({"inspect", File("none.tvx_bank")}, "2>/dev/full").exit, 1);
  // Where nothing goes to the full stream, nothing fails.
  EXPECT_EQ(Redirected({"ports"}, "2>/dev/full").exit, 0);
}

// A MIDI service asked for by name that is not there is said so, beside the
// built-in ports that are still listed; a service name that does not exist
// is a usage error, from the environment as from the option.
TEST_F(CliStreams, ANamedMidiServiceThatIsNotThere) {
  const auto nobody = [&](const std::vector<std::string>& arguments, const std::string& api) {
    std::map<std::string, std::string> environment = Environment();
    environment["TAMVEX_MIDI_API"] = api;
    environment["JACK_DEFAULT_SERVER"] = "tvx-nobody-" + std::to_string(::getpid());
    environment["JACK_NO_START_SERVER"] = "1";
    return CCliProcess::Run(arguments, environment);
  };
  for (const auto& [arguments, api] :
       {std::pair<std::vector<std::string>, std::string>{{"--midi-api", "jack", "ports"}, ""},
        {{"ports"}, "jack"}}) {
    CCliProcess::SOutcome r = nobody(arguments, api);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "in: Tamvex Emulator\nout: Tamvex Emulator\n");
    EXPECT_EQ(r.err,
              "tamvex-cli: MIDI API jack: no JACK server answers; only the built-in ports are "
              "listed\n");
    std::vector<std::string> asJson = arguments;
    asJson.emplace_back("--json");
    r = nobody(asJson, api);
    EXPECT_EQ(r.exit, 1);
    const json document = json::parse(r.out);
    EXPECT_EQ(document["inputs"], json::array({"Tamvex Emulator"}));
    EXPECT_EQ(document["midiApi"], "builtin");
    EXPECT_EQ(document["error"],
              "MIDI API jack: no JACK server answers; only the built-in ports are listed");
  }
  // auto looks for what is there and finds the built-in drum enough.
  EXPECT_EQ(nobody({"ports"}, "builtin").exit, 0);

  const CCliProcess::SOutcome bogus = nobody({"ports"}, "bogus");
  EXPECT_EQ(bogus.exit, 2);
  EXPECT_EQ(bogus.out, "");
  EXPECT_EQ(bogus.err.rfind("tamvex-cli: TAMVEX_MIDI_API: 'bogus' is not alsa, jack, builtin or "
                            "auto\n",
                            0),
            0u)
      << bogus.err;
}

}  // namespace
