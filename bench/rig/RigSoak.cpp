// Get Bank and Send Bank of a full bank (50 programs, every tenth of 245
// bytes), again and again, with tamvex-cli against tamvex-drum over JACK and
// every knob of a real rig on at once: active sensing and the clock (also
// inside replies), replies cut into events, a cut-off message before every
// reply, and in every run one reply lost, one doubled and one damaged, at
// requests drawn afresh for each run. Each run has a drum of its own: Send
// Bank's is empty and its memory is read back from its state file; Get
// Bank's starts with the full bank and the bank file is read back.
//
// A run passes when tamvex-cli ends with the run's own text, the bank file or
// the drum's memory holds exactly the full bank, and its standard error tells
// only of repeats. The summary counts the runs, the failures (with their
// texts), the repeats (2 expected a run: the lost and the damaged reply; more
// means a message was lost or damaged besides the knobs, which an xrun of the
// server can explain) and the time a run took.
//
// Needs a running JACK server (scripts/soak-jack starts a private one).
//   rig_soak [--runs N] [--seed S]
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/DrumProcess.h"
#include "support/JackWatch.h"
#include "support/MIDIServices.h"
#include "support/ScratchDir.h"
#include "support/cli/CliProcess.h"
#include "support/transfer/BankFiles.h"
#include "support/transfer/FullBank.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kBank = 2;  // "Bank 3" to the user
// Piece sizes the runs take in turn: USB MIDI's 3, small events, and the 256
// of an ALSA hardware port.
const unsigned kCuts[] = {3, 7, 64, 256};

struct SRun {
  bool send = false;
  std::string knobs;
  bool passed = false;
  std::string failure;
  unsigned repeats = 0;
  unsigned xruns = 0;
  double seconds = 0;
};

// The repeats that tamvex-cli told of on standard error; false when it said
// anything else there.
bool ReadRepeats(const std::string& err, unsigned* repeats) {
  static const std::regex line(R"(([0-9]+) requests? (was|were) repeated\.)");
  *repeats = 0;
  size_t at = 0;
  while (at < err.size()) {
    const size_t end = err.find('\n', at);
    const std::string text = err.substr(at, end == std::string::npos ? end : end - at);
    std::smatch match;
    if (!std::regex_match(text, match, line)) {
      return false;
    }
    *repeats += static_cast<unsigned>(std::stoul(match[1]));
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return true;
}

std::string LastLine(const std::string& out) {
  std::string text = out;
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  const size_t at = text.rfind('\n');
  return at == std::string::npos ? text : text.substr(at + 1);
}

// What differs between the full bank and the programs found; empty when
// nothing does.
std::string CompareMemory(const Emulator::CMemory& memory) {
  if (memory.CountPrograms() != 50) {
    return "the drum holds " + std::to_string(memory.CountPrograms()) + " programs, not 50";
  }
  for (unsigned location = 0; location < 50; ++location) {
    const Emulator::SProgram* program = memory.Get(kBank, location);
    const TamvexTest::SBankProgram expected = TamvexTest::FullBankProgram(location);
    if (!program || program->extra != expected.extra || program->data != expected.data) {
      return "location " + std::to_string(location + 1) + " of the drum differs";
    }
  }
  return std::string();
}

std::string CompareBankFile(const fs::path& file) {
  const auto programs = TamvexTest::ReadBank(file);
  if (programs.size() != 50) {
    return "the bank file holds " + std::to_string(programs.size()) + " programs, not 50";
  }
  for (unsigned location = 0; location < 50; ++location) {
    const auto it = programs.find(TamvexTest::ProgramEntryName(location));
    const TamvexTest::SBankProgram expected = TamvexTest::FullBankProgram(location);
    if (it == programs.end() || !it->second.valid ||
        it->second.program != static_cast<int32_t>(location) ||
        it->second.bank != (0x40u | kBank) || it->second.extra != expected.extra ||
        it->second.data != expected.data) {
      return TamvexTest::ProgramEntryName(location) + " of the bank file differs";
    }
  }
  return std::string();
}

class CSoak {
public:
  explicit CSoak(unsigned seed) : m_random(seed) {
    m_full = m_folder.Path() / "Full.tvx_bank";
    TamvexTest::WriteBytes(m_full, TamvexTest::FullBankFile());
    fs::create_directories(m_folder.Path() / "home" / "config");
    m_environment = {{"HOME", (m_folder.Path() / "home").string()},
                     {"XDG_CONFIG_HOME", (m_folder.Path() / "home" / "config").string()}};
  }

  bool IsOk() const { return m_watch.IsOk(); }

  SRun Run(bool send, unsigned number) {
    SRun run;
    run.send = send;
    const fs::path state = m_folder.Path() / ("state-" + std::to_string(number));
    fs::create_directories(state);
    if (!send) {
      Emulator::CMemory memory;
      for (unsigned location = 0; location < 50; ++location) {
        const TamvexTest::SBankProgram program = TamvexTest::FullBankProgram(location);
        (void)memory.Set(kBank, location, {program.extra, program.data});
      }
      if (!memory.Save((state / "banks.tvxdrum").string())) {
        run.failure = "cannot write the drum's state file";
        return run;
      }
    }
    std::vector<std::string> knobs = Knobs(number);
    for (const std::string& knob : knobs) {
      run.knobs += (run.knobs.empty() ? "" : " ") + knob;
    }
    TamvexTest::CDrumProcess drum;
    std::vector<std::string> options = {
        "--midi-api", "jack",    "--name",      TamvexTest::CDrumProcess::UniqueName("tvx-soak"),
        "--empty",    "--state", state.string()};
    options.insert(options.end(), knobs.begin(), knobs.end());
    if (!drum.Start(options)) {
      run.failure = drum.GetError();
      return run;
    }
    const fs::path got = m_folder.Path() / ("Got-" + std::to_string(number) + ".tvx_bank");
    std::vector<std::string> arguments = {"--midi-api",   "jack",  "--in",
                                          drum.OutName(), "--out", drum.InName()};
    if (send) {
      arguments.insert(arguments.end(), {"send-bank", "--bank", "3", m_full.string()});
    } else {
      arguments.insert(arguments.end(), {"get-bank", "--bank", "3", got.string()});
    }
    const unsigned xruns = m_watch.Xruns();
    const auto start = Clock::now();
    const auto outcome =
        TamvexTest::CCliProcess::Run(arguments, m_environment, std::chrono::minutes(3));
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.xruns = m_watch.Xruns() - xruns;
    const int stopped = drum.Stop();
    const std::string expected = send ? "File Full sent to Bank 3."
                                      : "Bank 3 saved to file Got-" + std::to_string(number) + ".";
    if (outcome.exit != 0 || LastLine(outcome.out) != expected) {
      run.failure = "exit " + std::to_string(outcome.exit) + ": " + LastLine(outcome.err);
      return run;
    }
    if (!ReadRepeats(outcome.err, &run.repeats)) {
      run.failure = "standard error: " + outcome.err;
      return run;
    }
    if (stopped != 0) {
      run.failure = "tamvex-drum ended with " + std::to_string(stopped);
      return run;
    }
    if (send) {
      Emulator::CMemory memory;
      run.failure = memory.Load((state / "banks.tvxdrum").string())
                        ? CompareMemory(memory)
                        : std::string("the drum's state file does not load");
    } else {
      run.failure = CompareBankFile(got);
    }
    run.passed = run.failure.empty();
    fs::remove(got);
    fs::remove_all(state);
    return run;
  }

private:
  // Every knob on; the faults at requests drawn for this run. The handshake
  // makes requests 1 and 2, the transfer 3 to 52. A reply lost to the
  // transfer's first request is not repeated (nothing says yet that the drum
  // is there), so the lost one comes later; where a fault meets the cut-off
  // message, the fault given later wins.
  std::vector<std::string> Knobs(unsigned number) {
    std::vector<unsigned> requests(48);
    for (unsigned i = 0; i < requests.size(); ++i) {
      requests[i] = 4 + i;  // 4 to 51: the transfer, not its first or last
    }
    std::shuffle(requests.begin(), requests.end(), m_random);
    const unsigned cut = kCuts[number % (sizeof kCuts / sizeof kCuts[0])];
    return {"--active-sensing",
            "--clock",
            "--cut",
            std::to_string(cut),
            "--fault",
            "interrupted@1-52",
            "--fault",
            "no-reply@" + std::to_string(requests[0]),
            "--fault",
            "duplicate@" + std::to_string(requests[1]),
            "--fault",
            "bad-check@" + std::to_string(requests[2])};
  }

  TamvexTest::CScratchDir m_folder;
  TamvexTest::CJackWatch m_watch;
  fs::path m_full;
  std::map<std::string, std::string> m_environment;
  std::mt19937 m_random;
};

void Summarise(const char* name, const std::vector<SRun>& runs) {
  unsigned failed = 0;
  unsigned repeats = 0;
  unsigned more = 0;
  unsigned xruns = 0;
  std::vector<double> seconds;
  for (const SRun& run : runs) {
    failed += run.passed ? 0 : 1;
    repeats += run.repeats;
    more += run.passed && run.repeats > 2 ? run.repeats - 2 : 0;
    xruns += run.xruns;
    seconds.push_back(run.seconds);
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf(
      "%-9s %4zu runs, %u failed, %u repeats (%u beyond the 2 a run the knobs ask for), "
      "%u xruns, seconds a run: min %.1f, median %.1f, max %.1f\n",
      name, runs.size(), failed, repeats, more, xruns, seconds.front(), seconds[seconds.size() / 2],
      seconds.back());
}

}  // namespace

int main(int argc, char** argv) {
  unsigned runs = 20;
  unsigned seed = static_cast<unsigned>(std::random_device()());
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    char* end = nullptr;
    const unsigned long value = i + 1 < argc ? std::strtoul(argv[i + 1], &end, 10) : 0;
    if (i + 1 >= argc || *end != '\0' || (option != "--runs" && option != "--seed")) {
      std::fprintf(stderr, "usage: rig_soak [--runs N] [--seed S]\n");
      return 2;
    }
    (option == "--runs" ? runs : seed) = static_cast<unsigned>(value);
  }
  if (runs == 0) {
    std::fprintf(stderr, "usage: rig_soak [--runs N] [--seed S]\n");
    return 2;
  }
  if (!TamvexTest::JackIsRunning()) {
    std::fprintf(stderr, "rig_soak: no JACK server runs\n");
    return 1;
  }
  // The bank files are read with the toolkit's ZIP streams.
  wxApp::SetInstance(new wxAppConsole());
  if (!wxEntryStart(argc, argv)) {
    return 1;
  }
  int status = 0;
  {
    CSoak soak(seed);
    if (!soak.IsOk()) {
      std::fprintf(stderr, "rig_soak: cannot watch the JACK server\n");
      wxEntryCleanup();
      return 1;
    }
    std::printf("%u Send Bank and %u Get Bank runs of a full bank, seed %u\n", runs, runs, seed);
    std::vector<SRun> sent;
    std::vector<SRun> got;
    const auto start = Clock::now();
    for (unsigned number = 0; number < runs; ++number) {
      for (bool send : {true, false}) {
        SRun run = soak.Run(send, number);
        std::printf("%s %2u: %s, %u repeats, %u xruns, %.1f s%s%s\n  %s\n", send ? "send" : "get ",
                    number + 1, run.passed ? "passed" : "FAILED", run.repeats, run.xruns,
                    run.seconds, run.passed ? "" : ": ", run.failure.c_str(), run.knobs.c_str());
        std::fflush(stdout);
        (send ? sent : got).push_back(run);
        if (!run.passed) {
          status = 1;
        }
      }
    }
    std::printf("\n");
    Summarise("Send Bank", sent);
    Summarise("Get Bank", got);
    std::printf("all runs: %.0f s\n", std::chrono::duration<double>(Clock::now() - start).count());
  }
  wxEntryCleanup();
  return status;
}
