#include "cli/CliOptions.h"

#include <iterator>
#include <set>

#include <CLI/CLI.hpp>

#include "common/MIDIApiOption.h"
#include "common/ParseErrorText.h"

namespace Cli {

namespace {

// What each command takes besides the common options, in the order the help
// shows them.
struct SCommand {
  ECommand command;
  const char* name;
  const char* description;
  bool ports;              // --in, --out, --emulator
  bool bank;               // --bank, required
  const char* positional;  // "FILE" or "DIR", required; null: none
  bool force;
  bool backup;    // --backup, --backup-dir
  bool noBackup;  // --no-backup
};

const SCommand kCommands[] = {
    {ECommand::kPorts, "ports", "list the MIDI inputs and outputs", false, false, nullptr, false,
     false, false},
    {ECommand::kTest, "test", "handshake with the drum", true, false, nullptr, false, false, false},
    {ECommand::kGetBank, "get-bank", "save bank N of the drum to FILE", true, true, "FILE", true,
     false, false},
    {ECommand::kSendBank, "send-bank", "write the bank file FILE into bank N", true, true, "FILE",
     false, true, false},
    {ECommand::kInspect, "inspect", "list and check the programs of a bank file", false, false,
     "FILE", false, false, false},
    {ECommand::kBackup, "backup", "save all eight banks into the folder DIR", true, false, "DIR",
     true, false, false},
    {ECommand::kRestore, "restore", "send the bank files of a backup in DIR to their banks", true,
     false, "DIR", false, false, true},
};

const std::vector<Ivra::MIDI::EMIDIApi> kApis(std::begin(Ivra::MIDI::kMIDIApis),
                                              std::end(Ivra::MIDI::kMIDIApis));

// One digit: strtol would also take "01", "010" (octal 8) or "0x1", which are
// no bank numbers to a user who counts the drum's banks 1 to 8.
CLI::Validator BankCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.size() == 1 && text[0] >= '1' && text[0] <= '8') {
          return {};
        }
        return "must be 1 to 8, not '" + text + "'";
      },
      "");
}

// "  left" padded to the description's column, then the description, whose
// further lines start at that column too; a left part too long for the
// column puts the description on the next line.
void AddHelpLine(std::string* help, const std::string& left, size_t column,
                 const std::string& description) {
  std::string line = "  " + left;
  if (line.size() + 1 > column) {
    *help += line + "\n";
    line.clear();
  }
  line.resize(column, ' ');
  for (char c : description) {
    line += c;
    if (c == '\n') {
      line.append(column, ' ');
    }
  }
  *help += line + "\n";
}

// The grammar of the command line, bound to the options it fills in. The
// common options belong to the program and, through fallthrough, are taken
// before and after the command alike; --bank, --force and FILE belong to the
// commands that take them.
class CCommandLine {
public:
  explicit CCommandLine(SOptions* options) : m_options(options) {
    m_app.name("tamvex-cli");
    // --emulator=yes is a mistake, not a way to say --emulator.
    m_app.option_defaults()->disable_flag_override();
    // An option given twice takes its last value, so that a script can add
    // to a command line that already has it.
    m_app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    m_app.set_help_flag("--help", "show this text");
    m_app.set_version_flag("--version", "", "show the program's version");
    m_app.require_subcommand(1);
    m_app.fallthrough();
    // What is left over is worded in Parse, with the command in view.
    m_app.allow_extras();

    m_in = m_app
               .add_option("--in", m_inName,
                           "the MIDI input the drum is cabled to\n"
                           "(default: the input chosen in Tamvex Manager)")
               ->type_name("NAME");
    m_out = m_app
                .add_option("--out", m_outName,
                            "the MIDI output the drum is cabled to\n"
                            "(default: the output chosen in Tamvex Manager)")
                ->type_name("NAME");
    m_emulator = m_app
                     .add_flag("--emulator", options->emulator,
                               "both ports \"Tamvex Emulator\", the built-in emulated drum")
                     ->excludes(m_in)
                     ->excludes(m_out);
    m_api = m_app
                .add_option("--midi-api", m_apiName,
                            Tools::JoinMIDIApiNames(kApis, ", ", " or ") +
                                " (default: TAMVEX_MIDI_API, else auto)")
                ->check(Tools::MIDIApiCheck(kApis))
                ->type_name("API");

    for (const SCommand& command : kCommands) {
      CLI::App* sub = m_app.add_subcommand(command.name, command.description);
      if (command.bank) {
        sub->add_option("--bank", options->bank, "the drum's bank, 1 to 8")
            ->required()
            ->check(BankCheck())
            ->type_name("N");
      }
      if (command.positional) {
        sub->add_option(command.positional, options->file)->required();
      }
      if (command.force) {
        sub->add_flag("--force", options->force,
                      "replace existing bank files (FILE, or those in DIR)");
      }
      if (command.backup) {
        sub->add_flag("--backup", options->backup,
                      "first save the bank as the drum holds it: a safety copy\n"
                      "in $XDG_DATA_HOME/Tamvex Manager/Backups");
        sub->add_option("--backup-dir", m_backupDir, "the safety copy goes into DIR instead")
            ->type_name("DIR");
      }
      if (command.noBackup) {
        sub->add_flag("--no-backup", options->noBackup,
                      "no safety copy of each bank first (made by default)");
      }
      m_commands.push_back(sub);
    }
  }

  // False, with the reason in *error, for a command line that does not fit.
  bool Parse(const std::vector<std::string>& arguments, std::string* error) {
    // CLI11 takes its words last first.
    std::vector<std::string> words(arguments.rbegin(), arguments.rend());
    std::string parseError;
    bool commandMissing = false;
    try {
      m_app.parse(words);
    } catch (const CLI::CallForHelp&) {
      m_options->help = true;
      return true;
    } catch (const CLI::CallForVersion&) {
      m_options->version = true;
      return true;
    } catch (const CLI::ExcludesError&) {
      parseError = "--emulator names both ports: give it without --in and --out";
    } catch (const CLI::RequiredError& e) {
      // Without a command, the command is what is missing.
      parseError = e.what();
      commandMissing = true;
    } catch (const CLI::ParseError& e) {
      parseError = Tools::ParseErrorText(e);
    }
    const SCommand* command = nullptr;
    for (size_t i = 0; i < m_commands.size(); ++i) {
      if (m_commands[i]->parsed()) {
        command = &kCommands[i];
      }
    }
    // A word CLI11 found no place for says more than what went missing
    // because of it: a --bank before get-bank leaves get-bank's --bank unset.
    // CLI11 keeps a "--" among them; the words after it are no options.
    std::vector<std::string> extras;
    bool optionsEnded = false;
    for (const std::string& extra : m_app.remaining(true)) {
      if (!optionsEnded && extra == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && extra.size() > 1 && extra[0] == '-') {
        *error = Misplaced(extra.substr(0, extra.find('=')), command);
        return false;
      } else {
        extras.push_back(extra);
      }
    }
    if (!command && (parseError.empty() || commandMissing)) {
      *error = extras.empty() ? "no command" : "unknown command '" + extras.front() + "'";
      return false;
    }
    if (!parseError.empty()) {
      *error = parseError;
      return false;
    }
    if (!extras.empty()) {
      *error = std::string(command->name) + (command->positional
                                                 ? std::string(" takes one ") + command->positional
                                                 : std::string(" takes no FILE"));
      return false;
    }
    if (!command->ports && (m_in->count() > 0 || m_out->count() > 0 || m_emulator->count() > 0)) {
      *error = std::string(command->name) + " takes no --in, --out or --emulator";
      return false;
    }
    m_options->command = command->command;
    if (m_in->count() > 0) {
      m_options->in = m_inName;
    }
    if (m_out->count() > 0) {
      m_options->out = m_outName;
    }
    for (const CLI::App* sub : m_commands) {
      const CLI::Option* dir = sub->get_option_no_throw("--backup-dir");
      if (sub->parsed() && dir && dir->count() > 0) {
        m_options->backupDir = m_backupDir;
      }
    }
    Ivra::MIDI::EMIDIApi api = Ivra::MIDI::EMIDIApi::kAuto;
    if (m_api->count() > 0 && Ivra::MIDI::ParseMIDIApi(m_apiName, &api)) {
      m_options->api = api;
    }
    return true;
  }

  // Every command with what it takes, then every option once: the grammar
  // above, so the help cannot tell of an option that is not there.
  std::string Help() const {
    std::string help = "Usage: tamvex-cli COMMAND [OPTIONS]\n\nCommands:\n";
    const std::string ports = "[" + Usage(m_in) + "] [" + Usage(m_out) + "]";
    for (size_t i = 0; i < m_commands.size(); ++i) {
      const CLI::App* sub = m_commands[i];
      std::string synopsis = sub->get_name();
      synopsis.resize(10, ' ');
      if (kCommands[i].ports) {
        synopsis += ports + " ";
      }
      for (const CLI::Option* option : sub->get_options()) {
        if (option != sub->get_help_ptr()) {
          const std::string usage = Usage(option);
          synopsis += (option->get_required() ? usage : "[" + usage + "]") + " ";
        }
      }
      synopsis.pop_back();
      AddHelpLine(&help, synopsis, kSynopsisColumn, sub->get_description());
    }
    help += "\nOptions:\n";
    std::set<std::string> shown;
    auto addOptions = [&](const CLI::App* app) {
      for (const CLI::Option* option : app->get_options()) {
        if (option->nonpositional() && option != app->get_help_ptr() &&
            option != m_app.get_version_ptr() && shown.insert(option->get_name()).second) {
          AddHelpLine(&help, Usage(option), kOptionColumn, option->get_description());
        }
      }
    };
    addOptions(&m_app);
    for (const CLI::App* sub : m_commands) {
      addOptions(sub);
    }
    AddHelpLine(&help, "--help, --version", kOptionColumn,
                m_app.get_help_ptr()->get_description() + ", " +
                    m_app.get_version_ptr()->get_description());
    help +=
        "\n"
        "The common options may come before or after the command; a command's own\n"
        "options come after it. FILE of get-bank gets the extension .tvx_bank unless\n"
        "it has it. A backup holds Bank 1.tvx_bank to Bank 8.tvx_bank (none for an\n"
        "empty bank); backup makes DIR when its parent folder is there.\n"
        "Exit codes: 0 success, 1 failure, 2 usage, 130 cancelled (Ctrl-C).\n";
    return help;
  }

private:
  static constexpr size_t kSynopsisColumn = 49;
  static constexpr size_t kOptionColumn = 26;

  // "--bank N", "--force", "FILE".
  static std::string Usage(const CLI::Option* option) {
    if (option->get_positional()) {
      return option->get_name();
    }
    const std::string type = option->get_type_name();
    return option->get_name() + (type.empty() ? std::string() : " " + type);
  }

  // Why an option was left over: no command of ours knows it, the command
  // given does not take it, or it came before the command it belongs to.
  std::string Misplaced(const std::string& name, const SCommand* command) const {
    std::vector<std::string> takers;
    bool taken = false;
    for (size_t i = 0; i < m_commands.size(); ++i) {
      if (m_commands[i]->get_option_no_throw(name) != nullptr) {
        takers.push_back(kCommands[i].name);
        taken = taken || &kCommands[i] == command;
      }
    }
    if (takers.empty()) {
      return "unknown option " + name;
    }
    if (taken) {
      return name + " belongs after " + command->name;
    }
    if (command) {
      return std::string(command->name) + " takes no " + name;
    }
    std::string names = takers.front();
    for (size_t i = 1; i < takers.size(); ++i) {
      names += (i + 1 < takers.size() ? ", " : " or ") + takers[i];
    }
    return name + " belongs after its command (" + names + ")";
  }

  SOptions* m_options;
  CLI::App m_app;
  std::vector<CLI::App*> m_commands;  // as kCommands
  std::string m_inName;
  std::string m_outName;
  std::string m_apiName;
  std::string m_backupDir;
  CLI::Option* m_in = nullptr;
  CLI::Option* m_out = nullptr;
  CLI::Option* m_emulator = nullptr;
  CLI::Option* m_api = nullptr;
};

}  // namespace

// CLI11 reports through exceptions; none leaves this file.
bool ParseOptions(const std::vector<std::string>& arguments, SOptions* options,
                  std::string* error) {
  *options = SOptions();
  try {
    CCommandLine line(options);
    return line.Parse(arguments, error);
  } catch (const CLI::Error& e) {
    *error = e.what();
    return false;
  }
}

std::string GetUsage() {
  try {
    SOptions options;
    return CCommandLine(&options).Help();
  } catch (const CLI::Error& e) {
    return e.what();
  }
}

}  // namespace Cli
