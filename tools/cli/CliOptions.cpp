#include "cli/CliOptions.h"

#include <cstdlib>
#include <map>

namespace Cli {

namespace {

const std::map<std::string, ECommand> kCommands = {
    {"ports", ECommand::kPorts},      {"test", ECommand::kTest},
    {"get-bank", ECommand::kGetBank}, {"send-bank", ECommand::kSendBank},
    {"inspect", ECommand::kInspect},
};

bool ParseBank(const std::string& text, int* bank) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '8') {
    return false;
  }
  *bank = text[0] - '0';
  return true;
}

// What each command takes besides --midi-api and --help.
struct STakes {
  bool ports = false;  // --in, --out, --emulator
  bool bank = false;   // --bank, required
  bool file = false;   // FILE, required
  bool force = false;
};

STakes TakesOf(ECommand command) {
  switch (command) {
    case ECommand::kTest:
      return {true, false, false, false};
    case ECommand::kGetBank:
      return {true, true, true, true};
    case ECommand::kSendBank:
      return {true, true, true, false};
    case ECommand::kInspect:
      return {false, false, true, false};
    default:
      return {};
  }
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& arguments, SOptions* options,
                  std::string* error) {
  *options = SOptions();
  std::vector<std::string> words;
  bool bankGiven = false;
  bool optionsEnd = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnd || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      words.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    std::string name = argument;
    std::optional<std::string> value;
    const size_t equals = argument.find('=');
    if (equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const bool takesValue =
        name == "--in" || name == "--out" || name == "--bank" || name == "--midi-api";
    if (takesValue && !value) {
      if (i + 1 >= arguments.size()) {
        *error = name + " needs a value";
        return false;
      }
      value = arguments[++i];
    }
    if (!takesValue && value) {
      *error = name + " takes no value";
      return false;
    }
    if (name == "--in") {
      options->in = *value;
    } else if (name == "--out") {
      options->out = *value;
    } else if (name == "--bank") {
      if (!ParseBank(*value, &options->bank)) {
        *error = "--bank must be 1 to 8, not '" + *value + "'";
        return false;
      }
      bankGiven = true;
    } else if (name == "--midi-api") {
      Ivra::MIDI::EMIDIApi api;
      if (!Ivra::MIDI::ParseMIDIApi(*value, &api)) {
        *error = "--midi-api must be alsa, jack, builtin or auto, not '" + *value + "'";
        return false;
      }
      options->api = api;
    } else if (name == "--emulator") {
      options->emulator = true;
    } else if (name == "--force") {
      options->force = true;
    } else if (name == "--help") {
      options->help = true;
    } else if (name == "--version") {
      options->version = true;
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  if (options->help || options->version) {
    return true;
  }
  if (words.empty()) {
    *error = "no command";
    return false;
  }
  const auto command = kCommands.find(words[0]);
  if (command == kCommands.end()) {
    *error = "unknown command '" + words[0] + "'";
    return false;
  }
  options->command = command->second;
  const std::string& commandName = words[0];
  const STakes takes = TakesOf(options->command);
  if (!takes.ports && (options->in || options->out || options->emulator)) {
    *error = commandName + " takes no --in, --out or --emulator";
    return false;
  }
  if (options->emulator && (options->in || options->out)) {
    *error = "--emulator names both ports: give it without --in and --out";
    return false;
  }
  if (takes.bank && !bankGiven) {
    *error = commandName + " needs --bank N (1 to 8)";
    return false;
  }
  if (!takes.bank && bankGiven) {
    *error = commandName + " takes no --bank";
    return false;
  }
  if (!takes.force && options->force) {
    *error = commandName + " takes no --force";
    return false;
  }
  const size_t files = words.size() - 1;
  if (takes.file && files != 1) {
    *error = commandName + (files == 0 ? " needs a FILE" : " takes one FILE");
    return false;
  }
  if (!takes.file && files != 0) {
    *error = commandName + " takes no FILE";
    return false;
  }
  if (takes.file) {
    options->file = words[1];
  }
  return true;
}

std::string GetUsage() {
  return "Usage: tamvex-cli COMMAND [OPTIONS]\n"
         "\n"
         "Commands:\n"
         "  ports                                          list the MIDI inputs and outputs\n"
         "  test      [--in NAME] [--out NAME]             handshake with the drum\n"
         "  get-bank  [--in NAME] [--out NAME] --bank N FILE [--force]\n"
         "                                                 save bank N of the drum to FILE\n"
         "  send-bank [--in NAME] [--out NAME] --bank N FILE\n"
         "                                                 write the bank file FILE into bank N\n"
         "  inspect   FILE                                 list and check the programs of a bank "
         "file\n"
         "\n"
         "Options:\n"
         "  --in NAME, --out NAME   the MIDI input and output the drum is cabled to\n"
         "                          (default: the pair chosen in Tamvex Manager)\n"
         "  --emulator              both ports \"Tamvex Emulator\", the built-in emulated drum\n"
         "  --bank N                the drum's bank, 1 to 8\n"
         "  --force                 replace an existing FILE\n"
         "  --midi-api API          alsa, jack, builtin or auto (default: TAMVEX_MIDI_API, else "
         "auto)\n"
         "  --help, --version\n"
         "\n"
         "FILE of get-bank gets the extension .tvx_bank unless it has it.\n"
         "Exit codes: 0 success, 1 failure, 2 usage, 130 cancelled (Ctrl-C).\n";
}

}  // namespace Cli
