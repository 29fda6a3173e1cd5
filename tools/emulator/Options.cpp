/*
 * Turns the command line of tamvex-drum into an SProgramOptions by way of CLI11. CCommandLine
 * registers the options, bound straight to the caller's struct, which must outlive it. Numbers,
 * latencies and faults are read twice by the same parser: first in a check, so that CLI11 refuses
 * a bad value with a readable reason, then again to store it. What depends on several options
 * together, or on an option being absent, is settled in Parse once CLI11 has finished.
 * ParseOptions and GetUsage each build a CCommandLine for one call and turn CLI11's exceptions
 * into plain results.
 */
#include "emulator/Options.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/MIDIApiOption.h"
#include "common/ParseErrorText.h"

namespace Emulator {

namespace {

// The services that can carry virtual ports: the built-in one has none.
const std::vector<Ivra::MIDI::EMIDIApi> kPortApis = {
    Ivra::MIDI::EMIDIApi::kAlsa, Ivra::MIDI::EMIDIApi::kJack, Ivra::MIDI::EMIDIApi::kAuto};

// The names are spelled out again in the check and the help text of --silent; a new one has to be
// added there too.
const std::map<std::string, SSettings::ESilence> kSilences = {
    {"all", SSettings::ESilence::kAll},
    {"progdump", SSettings::ESilence::kProgDump},
};

// ack:CODE is not here because it carries a number; ParseFault reads it apart from these.
const std::map<std::string, SSettings::EFault> kFaults = {
    {"no-reply", SSettings::EFault::kNoReply},
    {"bad-check", SSettings::EFault::kBadCheck},
    {"bad-manufacturer", SSettings::EFault::kBadManufacturer},
    {"unexpected", SSettings::EFault::kUnexpected},
    {"duplicate", SSettings::EFault::kDuplicate},
    {"interrupted", SSettings::EFault::kInterrupted},
};

// Shown when a --fault is refused. It repeats the names in kFaults by hand, so the two have to
// change together.
const char* const kFaultKinds =
    "no-reply, bad-check, bad-manufacturer, unexpected, duplicate, interrupted or ack:CODE (0 to "
    "127)";

const std::string kAck = "ack:";

// Digits only: no sign, so that "-1" is refused instead of wrapping around;
// hexadecimal (0x...) like the version numbers are written.
bool ParseUnsigned(const std::string& text, unsigned long maximum, unsigned long* value) {
  // An empty text needs its own test: strtoul would stop at once on the closing zero and it would
  // pass for a valid 0.
  if (text.empty() || text[0] == '-' || text[0] == '+') {
    return false;
  }
  // strtoul sets errno only on failure, so an old value left there would make a good number look
  // bad.
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the base from the prefix: 0x7F is 127, 127 is itself, and 010 is octal, so 8.
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
  // Refuses overflow, anything left after the number ("12ab" stops at the a) and values above
  // maximum. *value is written only after this, so a refused text leaves it as it was.
  if (errno != 0 || *end != '\0' || parsed > maximum) {
    return false;
  }
  *value = parsed;
  return true;
}

// Takes fractions and rounds to whole microseconds: "1.5" becomes 1500, "0.0004" becomes 0. *value
// is untouched when the text is refused.
bool ParseMilliseconds(const std::string& text, std::chrono::microseconds* value) {
  if (text.empty()) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // strtod also reads "nan", which would pass both range comparisons because every comparison with
  // it is false; isfinite stops it before the conversion to an integer.
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 60000) {
    return false;
  }
  *value = std::chrono::microseconds(static_cast<long long>(std::llround(parsed * 1000)));
  return true;
}

// The upper bound also keeps the casts to unsigned in ParseFault and AddRequests from losing
// anything. The message in AddRequests states the number as text and has to follow a change here.
constexpr unsigned long kMaxRequest = 1000000;

// KIND, KIND@N or KIND@N-M (the requests N to M); without @, the fault keeps
// its at and count as they are.
bool ParseFault(const std::string& text, SSettings::SFault* fault) {
  // Without @ this is npos, and substr below then takes the whole text as the kind.
  const size_t at = text.find('@');
  const std::string kind = text.substr(0, at);
  const auto known = kFaults.find(kind);
  unsigned long code = 0;
  if (known != kFaults.end()) {
    fault->kind = known->second;
  } else if (kind.compare(0, kAck.size(), kAck) == 0 &&
             ParseUnsigned(kind.substr(kAck.size()), 127, &code)) {
    fault->kind = SSettings::EFault::kAckCode;
    fault->ackCode = static_cast<uint8_t>(code);
  } else {
    // Neither a known name nor ack: with a code from 0 to 127, as with "ack:200" or a bare "ack:".
    return false;
  }
  // The caller fills in at and count beforehand, since they stay in force here.
  if (at == std::string::npos) {
    return true;
  }
  const std::string requests = text.substr(at + 1);
  const size_t dash = requests.find('-');
  unsigned long first = 0;
  unsigned long last = 0;
  // Requests are counted from 1, so @0 is refused; so is an @ with nothing after it, as
  // ParseUnsigned takes no empty text.
  if (!ParseUnsigned(requests.substr(0, dash), kMaxRequest, &first) || first == 0) {
    return false;
  }
  // A single number is a range of one: @5 gives at 5 and count 1.
  last = first;
  // "7-3" and "3-" are both refused; "5-5" is allowed and means the same as "5".
  if (dash != std::string::npos &&
      (!ParseUnsigned(requests.substr(dash + 1), kMaxRequest, &last) || last < first)) {
    return false;
  }
  fault->at = static_cast<unsigned>(first);
  // Both ends belong to the range: "ack:5@3-7" gives code 5, at 3 and count 5, for the requests 3,
  // 4, 5, 6 and 7.
  fault->count = static_cast<unsigned>(last - first + 1);
  return true;
}

// A CLI11 check from a parser of ours: the value passes when parse takes it.
CLI::Validator Check(std::function<bool(const std::string&)> parse, std::string expected) {
  // CLI11 takes an empty string from a validator as a pass and anything else as the reason for
  // refusing.
  return CLI::Validator(
      [parse, expected](std::string& text) -> std::string {
        return parse(text) ? std::string() : "must be " + expected + ", not '" + text + "'";
      },
      "");
}

CLI::Validator NumberCheck(unsigned long maximum) {
  return Check(
      [maximum](const std::string& text) {
        unsigned long value = 0;
        return ParseUnsigned(text, maximum, &value);
      },
      "a number from 0 to " + std::to_string(maximum));
}

template <typename T>
CLI::Validator NameCheck(const std::map<std::string, T>& names, const std::string& expected) {
  // The map is held by reference, so it must live as long as the option that uses the check; the
  // maps at the top of the namespace do.
  return Check([&names](const std::string& text) { return names.count(text) > 0; }, expected);
}

// The command line of tamvex-drum, bound to the options it fills in.
class CCommandLine {
public:
  // The callbacks keep the pointer and a reference to its settings, so *options must stay where it
  // is until parsing is over.
  explicit CCommandLine(SProgramOptions* options) : m_options(options) {
    SSettings& s = options->settings;
    m_app.name("tamvex-drum");
    m_app.description(
        "Offers the emulated Tamvex drum on the virtual MIDI ports NAME:in and NAME:out.");
    // --empty=yes is a mistake, not a way to say --empty.
    m_app.option_defaults()->disable_flag_override();
    // An option given twice takes its last value, so that a script can add
    // to a command line that already has it.
    m_app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Replaces CLI11's own -h,--help, which leaves only the long form.
    m_app.set_help_flag("--help", "show this text");
    m_app.get_formatter()->column_width(30);

    m_app
        .add_option_function<std::string>(
            "--midi-api",
            [options](const std::string& name) {
              (void)Ivra::MIDI::ParseMIDIApi(name, &options->api);
            },
            "MIDI service (default auto: ALSA when its sequencer is\nusable, else JACK)")
        ->check(Tools::MIDIApiCheck(kPortApis))
        ->option_text(Tools::JoinMIDIApiNames(kPortApis, "|", "|"));
    m_app.add_option("--name", options->name, "client name of the ports (default tamvex-drum)")
        ->check(Check([](const std::string& text) { return !text.empty(); }, "a name"))
        ->option_text("NAME");
    m_app
        .add_option("--rawmidi", options->rawmidi,
                    "speak through the rawmidi DEVICE (/dev/snd/midiC0D0),\n"
                    "as behind a MIDI interface, not on ports of a service")
        ->check(Check([](const std::string& text) { return !text.empty(); }, "a device"))
        ->option_text("DEVICE");
    m_app.add_option("--state", options->stateDir, "keep the banks in DIR across runs")
        ->check(Check([](const std::string& text) { return !text.empty(); }, "a folder"))
        ->option_text("DIR");
    m_app.add_flag("--empty", options->empty,
                   "start with empty banks, not the demonstration content");
    AddNumber("--progdump-version", 127, "program-dump protocol version to speak (default 3)",
              [&s](unsigned long value) { s.progDumpVersion = static_cast<int>(value); });
    // Writes the same field as --progdump-version. CLI11 runs callbacks in the order the options
    // were added, not as they were typed, so this one wins when both are given.
    m_app.add_flag_callback(
        "--no-progdump", [&s] { s.progDumpVersion = SSettings::kNoProgDump; },
        "neither speak nor list the program-dump protocol");
    AddNumber("--version-result", 127,
              "result byte of the version reply (default 0;\n3: no version known)",
              [&s](unsigned long value) { s.versionResult = static_cast<uint8_t>(value); });
    // Without a number, --version asks for the program's own version, as
    // with every other program.
    m_version = AddNumber("--version", 0xFFFF,
                          "version in the version reply (default 0x0123);\n"
                          "alone: show the program's version",
                          [&s](unsigned long value) { s.version = static_cast<uint16_t>(value); })
                    ->expected(0, 1)
                    ->option_text("[N]");
    AddNumber("--build", 0xFFFF, "build in the version reply (default 0x0456)",
              [&s](unsigned long value) { s.build = static_cast<uint16_t>(value); });
    m_app
        .add_option_function<std::string>(
            "--silent",
            [&s](const std::string& name) {
              const auto silence = kSilences.find(name);
              if (silence != kSilences.end()) {
                s.silence = silence->second;
              }
            },
            "answer nothing, or nothing of the program dump")
        ->check(NameCheck(kSilences, "all or progdump"))
        ->option_text("all|progdump");
    m_app
        .add_option_function<std::string>(
            "--latency",
            [&s](const std::string& text) { (void)ParseMilliseconds(text, &s.latency); },
            "wait MS milliseconds before every reply")
        ->check(Check(
            [](const std::string& text) {
              std::chrono::microseconds latency{};
              return ParseMilliseconds(text, &latency);
            },
            "milliseconds from 0 to 60000"))
        ->option_text("MS");
    m_app.add_flag("--wire-rate", s.wireRate,
                   "pace both directions like a MIDI cable (31250 baud)");
    m_app.add_flag("--active-sensing", s.activeSensing,
                   "send active sensing (FE) every 300 ms, also inside\nreplies");
    m_app.add_flag("--clock", s.clock, "send the MIDI clock (F8) at 120 BPM, also inside\nreplies");
    AddNumber("--cut", 4096,
              "send every message in pieces of N bytes: JACK events,\n"
              "two a period, or ALSA events as hardware delivers\nthem (256); 0: whole (default)",
              [&s](unsigned long value) { s.packetSize = static_cast<unsigned>(value); });
    m_app.add_flag("--protect", s.memoryProtected,
                   "refuse every store with code 2 (memory protected)");
    // Each --fault is a fault of its own: one run can meet several.
    m_app
        .add_option("--fault", m_faults,
                    "spoil the reply to a request: no-reply, bad-check,\n"
                    "bad-manufacturer, unexpected, duplicate, interrupted\n"
                    "(a cut-off message before it), ack:CODE; @N or @N-M:\n"
                    "at the requests N to M, else --fault-at; repeatable")
        ->type_size(1)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(Check(
            [](const std::string& text) {
              // ParseFault may have set the kind before it refuses the range, so the check gives
              // it a fault to throw away. The texts that pass are kept in m_faults and read for
              // good in Parse.
              SSettings::SFault ignored;
              return ParseFault(text, &ignored);
            },
            std::string(kFaultKinds) + ", then @N or @N-M if any"))
        ->option_text("KIND[@N[-M]]");
    // Kept so that Parse can tell whether the option was given at all.
    m_faultAt =
        AddRequests("--fault-at", "the request a fault without @ hits (1 is the first;\ndefault 1)",
                    &s.faultAt);
    AddRequests("--fault-count", "and the N - 1 requests after it (default 1)", &s.faultCount);
  }

  bool Parse(int argc, const char* const* argv, std::string* error) {
    try {
      m_app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      // CallForHelp is itself a ParseError, so it has to be caught first or --help would be
      // reported as a mistake. Returning here skips the settling of version and faults below.
      m_options->help = true;
      return true;
    } catch (const CLI::ParseError& e) {
      *error = Tools::ParseErrorText(e);
      return false;
    }
    // CLI11 records a --version without a number as an empty text. The last one decides:
    // "--version 5 --version" asks for the program's own version, "--version --version 5" sets the
    // one in the reply.
    if (m_version->count() > 0 && m_version->results().back().empty()) {
      m_options->version = true;
    }
    SSettings& settings = m_options->settings;
    // Has to come before the loop, where the first fault takes its place from faultAt if it has no
    // @.
    if (m_faultAt->count() == 0) {
      settings.faultAt = 1;
    }
    // The first fault is the drum's fault, the others come beside it; where
    // two hit one request the later one wins, so that a fault added to a
    // command line overrides one that was there.
    for (size_t i = 0; i < m_faults.size(); ++i) {
      SSettings::SFault fault{SSettings::EFault::kNone, settings.faultAt, settings.faultCount, 0};
      (void)ParseFault(m_faults[i], &fault);
      // With "--fault no-reply@2 --fault ack:5@3-4", fault is kNoReply with faultAt 2 and
      // faultCount 1, and moreFaults gets one entry with at 3, count 2 and ackCode 5.
      if (i == 0) {
        settings.fault = fault.kind;
        settings.faultAt = fault.at;
        settings.faultCount = fault.count;
        settings.faultAckCode = fault.ackCode;
      } else {
        settings.moreFaults.push_back(fault);
      }
    }
    // With no fault to place, faultAt becomes 0, which is no request's number, even if --fault-at
    // was given.
    if (settings.fault == SSettings::EFault::kNone) {
      settings.faultAt = 0;
    }
    return true;
  }

  std::string Help() const { return m_app.help(); }

private:
  // Returns the option so that the caller can adjust it further, as --version does to make its
  // number optional.
  CLI::Option* AddNumber(const std::string& name, unsigned long maximum,
                         const std::string& description, std::function<void(unsigned long)> set) {
    return m_app
        .add_option_function<std::string>(
            name,
            [maximum, set](const std::string& text) {
              unsigned long value = 0;
              // Not just a repeat of the check: a bare --version gets here with an empty text, and
              // must leave the version in the settings alone.
              if (ParseUnsigned(text, maximum, &value)) {
                set(value);
              }
            },
            description)
        ->check(NumberCheck(maximum))
        ->option_text("N");
  }

  // A request's number, or a number of requests: from 1 to kMaxRequest.
  CLI::Option* AddRequests(const std::string& name, const std::string& description,
                           unsigned* target) {
    return m_app
        .add_option_function<std::string>(
            name,
            [target](const std::string& text) {
              unsigned long value = 0;
              (void)ParseUnsigned(text, kMaxRequest, &value);
              *target = static_cast<unsigned>(value);
            },
            description)
        ->check(Check(
            [](const std::string& text) {
              unsigned long value = 0;
              // Unlike NumberCheck this refuses 0, as neither a request's number nor a number of
              // requests can be 0.
              return ParseUnsigned(text, kMaxRequest, &value) && value > 0;
            },
            "a number from 1 to 1000000"))
        ->option_text("N");
  }

  SProgramOptions* m_options;
  CLI::App m_app;
  // Both options belong to m_app; these pointers only let Parse ask what was given.
  CLI::Option* m_version = nullptr;
  CLI::Option* m_faultAt = nullptr;
  // The --fault texts in the order given, filled by CLI11 during the parse.
  std::vector<std::string> m_faults;
};

}  // namespace

// Nothing is parsed here: the options exist only because CCommandLine needs something to bind to.
// If CLI11 fails, its message is returned in place of the help.
std::string GetUsage() {
  try {
    SProgramOptions options;
    return CCommandLine(&options).Help();
  } catch (const CLI::Error& e) {
    return e.what();
  }
}

// stateDir must not be empty, or the path would lie at the root of the file system.
std::string GetStateFile(const std::string& stateDir) {
  return stateDir + "/banks.tvxdrum";
}

// CLI11 reports through exceptions; none leaves this file.
bool ParseOptions(int argc, const char* const* argv, SProgramOptions* options, std::string* error) {
  // The constructor stands inside the try as well, since CLI11 can also throw while options are
  // being registered.
  try {
    CCommandLine line(options);
    return line.Parse(argc, argv, error);
  } catch (const CLI::Error& e) {
    *error = e.what();
    // Options handled before the failure may already have been stored, so *options is not to be
    // used after false.
    return false;
  }
}

}  // namespace Emulator
