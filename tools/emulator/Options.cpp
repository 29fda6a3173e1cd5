#include "emulator/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace Emulator {

namespace {

bool ParseUnsigned(const std::string& text, unsigned long maximum, unsigned long* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || parsed > maximum) {
    return false;
  }
  *value = parsed;
  return true;
}

// A setter for an option whose value is a number from 0 to maximum.
std::function<bool(const std::string&)> Number(unsigned long maximum,
                                               std::function<void(unsigned long)> set) {
  return [maximum, set](const std::string& text) {
    unsigned long value = 0;
    if (!ParseUnsigned(text, maximum, &value)) {
      return false;
    }
    set(value);
    return true;
  };
}

bool ParseMilliseconds(const std::string& text, std::chrono::microseconds* value) {
  if (text.empty()) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < 0 || parsed > 60000) {
    return false;
  }
  *value = std::chrono::microseconds(static_cast<long long>(std::llround(parsed * 1000)));
  return true;
}

bool ParseFault(const std::string& text, SSettings* settings) {
  static const std::map<std::string, SSettings::EFault> kinds = {
      {"no-reply", SSettings::EFault::kNoReply},
      {"bad-check", SSettings::EFault::kBadCheck},
      {"bad-manufacturer", SSettings::EFault::kBadManufacturer},
      {"unexpected", SSettings::EFault::kUnexpected},
      {"duplicate", SSettings::EFault::kDuplicate},
  };
  const auto kind = kinds.find(text);
  if (kind != kinds.end()) {
    settings->fault = kind->second;
    return true;
  }
  const std::string ack = "ack:";
  unsigned long code = 0;
  if (text.compare(0, ack.size(), ack) == 0 && ParseUnsigned(text.substr(ack.size()), 127, &code)) {
    settings->fault = SSettings::EFault::kAckCode;
    settings->faultAckCode = static_cast<uint8_t>(code);
    return true;
  }
  return false;
}

}  // namespace

std::string GetUsage() {
  return "Usage: tamvex-drum [options]\n"
         "Offers the emulated Tamvex drum on the virtual MIDI ports NAME:in and NAME:out.\n"
         "\n"
         "  --midi-api jack|alsa      MIDI service (default: ALSA when its sequencer is\n"
         "                            usable, else JACK)\n"
         "  --name NAME               client name of the ports (default tamvex-drum)\n"
         "  --state DIR               keep the banks in DIR across runs\n"
         "  --empty                   start with empty banks, not the demonstration content\n"
         "  --progdump-version N      program-dump protocol version to speak (default 3)\n"
         "  --no-progdump             neither speak nor list the program-dump protocol\n"
         "  --version-result N        result byte of the version reply (default 0;\n"
         "                            3: no version known)\n"
         "  --version N, --build N    version and build in the version reply\n"
         "  --silent all|progdump     answer nothing, or nothing of the program dump\n"
         "  --latency MS              wait MS milliseconds before every reply\n"
         "  --wire-rate               pace both directions like a MIDI cable (31250 baud)\n"
         "  --protect                 refuse every store with code 2 (memory protected)\n"
         "  --fault KIND              spoil the reply to one request: no-reply, bad-check,\n"
         "                            bad-manufacturer, unexpected, duplicate, ack:CODE\n"
         "  --fault-at N              the request the fault hits (1 is the first; default 1)\n"
         "  --fault-count N           and the N - 1 requests after it (default 1)\n"
         "  --help                    show this text\n";
}

std::string GetStateFile(const std::string& stateDir) {
  return stateDir + "/banks.tvxdrum";
}

bool ParseOptions(int argc, const char* const* argv, SProgramOptions* options, std::string* error) {
  SSettings& settings = options->settings;
  bool faultAtGiven = false;
  using FSetter = std::function<bool(const std::string&)>;
  const std::map<std::string, FSetter> valued = {
      {"--midi-api",
       [&](const std::string& value) {
         if (value == "jack") {
           options->api = SProgramOptions::EApi::kJack;
         } else if (value == "alsa") {
           options->api = SProgramOptions::EApi::kAlsa;
         } else {
           return false;
         }
         return true;
       }},
      {"--name",
       [&](const std::string& value) {
         options->name = value;
         return !value.empty();
       }},
      {"--state",
       [&](const std::string& value) {
         options->stateDir = value;
         return !value.empty();
       }},
      {"--progdump-version", Number(127,
                                    [&](unsigned long version) {
                                      settings.progDumpVersion = static_cast<int>(version);
                                    })},
      {"--version-result", Number(127,
                                  [&](unsigned long result) {
                                    settings.versionResult = static_cast<uint8_t>(result);
                                  })},
      {"--version",
       Number(0xFFFF,
              [&](unsigned long version) { settings.version = static_cast<uint16_t>(version); })},
      {"--build",
       Number(0xFFFF, [&](unsigned long build) { settings.build = static_cast<uint16_t>(build); })},
      {"--silent",
       [&](const std::string& value) {
         if (value == "all") {
           settings.silence = SSettings::ESilence::kAll;
         } else if (value == "progdump") {
           settings.silence = SSettings::ESilence::kProgDump;
         } else {
           return false;
         }
         return true;
       }},
      {"--latency",
       [&](const std::string& value) { return ParseMilliseconds(value, &settings.latency); }},
      {"--fault", [&](const std::string& value) { return ParseFault(value, &settings); }},
      {"--fault-count",
       [&](const std::string& value) {
         unsigned long count = 0;
         if (!ParseUnsigned(value, 1000000, &count) || count == 0) {
           return false;
         }
         settings.faultCount = static_cast<unsigned>(count);
         return true;
       }},
      {"--fault-at",
       [&](const std::string& value) {
         unsigned long at = 0;
         if (!ParseUnsigned(value, 1000000, &at) || at == 0) {
           return false;
         }
         settings.faultAt = static_cast<unsigned>(at);
         faultAtGiven = true;
         return true;
       }},
  };
  const std::map<std::string, std::function<void()>> flags = {
      {"--empty", [&] { options->empty = true; }},
      {"--no-progdump", [&] { settings.progDumpVersion = SSettings::kNoProgDump; }},
      {"--wire-rate", [&] { settings.wireRate = true; }},
      {"--protect", [&] { settings.memoryProtected = true; }},
      {"--help", [&] { options->help = true; }},
  };
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::string value;
    bool hasValue = false;
    const size_t equals = argument.find('=');
    if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      hasValue = true;
    }
    const auto flag = flags.find(argument);
    if (flag != flags.end() && !hasValue) {
      flag->second();
      continue;
    }
    const auto option = valued.find(argument);
    if (option == valued.end()) {
      *error = "unknown option '" + std::string(argv[i]) + "'";
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        *error = "option '" + argument + "' needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!option->second(value)) {
      *error = "bad value '" + value + "' for option '" + argument + "'";
      return false;
    }
  }
  if (settings.fault != SSettings::EFault::kNone && !faultAtGiven) {
    settings.faultAt = 1;
  }
  return true;
}

}  // namespace Emulator
