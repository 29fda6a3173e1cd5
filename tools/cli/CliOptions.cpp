#include "cli/CliOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>

#include <CLI/CLI.hpp>

#include "cli/Arguments.h"
#include "common/MIDIApiOption.h"
#include "common/ParseErrorText.h"
#include "ivra/filesystem/FileSystem.h"
#include "library/LabelStore.h"
#include "library/ProgramLibrary.h"

namespace Cli {

namespace {

// ".", ".." or a path ending in one of them, or a folder that is there.
bool NamesAFolder(const std::string& file) {
  const size_t slash = file.rfind('/');
  const std::string last = slash == std::string::npos ? file : file.substr(slash + 1);
  return last == "." || last == ".." ||
         Ivra::FileSystem::Fix_DoesDirExist(wxString::FromUTF8(file));
}

// What each command takes besides the common options, in the order the help
// shows them.
enum class EBank { kNone, kRequired, kOptional };
enum class EOperands {
  kNone,
  kFile,     // FILE
  kDir,      // DIR
  kCompose,  // OUT SRC:L[=L2] ...
  kLabel,    // FILE:L TEXT
  kLibrary,  // ACTION [ARG...]
};

struct SCommand {
  ECommand command;
  const char* name;
  const char* description;
  bool ports;  // --in, --out, --emulator
  EBank bank;  // --bank
  EOperands operands;
  bool force;
  bool backup;     // --backup
  bool backupDir;  // --backup-dir
  bool noBackup;   // --no-backup
  bool location;   // --location L, required
};

const SCommand kCommands[] = {
    {ECommand::kPorts, "ports", "list the MIDI inputs and outputs", false, EBank::kNone,
     EOperands::kNone, false, false, false, false, false},
    {ECommand::kTest, "test", "handshake with the drum", true, EBank::kNone, EOperands::kNone,
     false, false, false, false, false},
    {ECommand::kGetBank, "get-bank", "save bank N of the drum to FILE", true, EBank::kRequired,
     EOperands::kFile, true, false, false, false, false},
    {ECommand::kSendBank, "send-bank", "write the bank file FILE into bank N", true,
     EBank::kRequired, EOperands::kFile, false, true, true, false, false},
    {ECommand::kGetProgram, "get-program",
     "save the program at location L of bank N to FILE,\na bank file of that one program", true,
     EBank::kRequired, EOperands::kFile, true, false, false, false, true},
    {ECommand::kSendProgram, "send-program",
     "write one program of the bank file FILE into\nlocation L of bank N: its only program, "
     "else\nthe one for L",
     true, EBank::kRequired, EOperands::kFile, false, false, true, true, true},
    {ECommand::kInspect, "inspect", "list and check the programs of a bank file", false,
     EBank::kNone, EOperands::kFile, false, false, false, false, false},
    {ECommand::kBackup, "backup", "save all eight banks into the folder DIR", true, EBank::kNone,
     EOperands::kDir, true, false, false, false, false},
    {ECommand::kRestore, "restore", "send the bank files of a backup in DIR to their banks", true,
     EBank::kNone, EOperands::kDir, false, false, false, true, false},
    {ECommand::kCompose, "compose",
     "make the bank file OUT of programs of bank files:\nlocation L of SRC goes to L2 (or L)",
     false, EBank::kOptional, EOperands::kCompose, true, false, false, false, false},
    {ECommand::kLabel, "label",
     "label the program at location L of FILE\n(an empty TEXT removes the label)", false,
     EBank::kNone, EOperands::kLabel, false, false, false, false, false},
    {ECommand::kLibrary, "library",
     "the library of every program seen, ACTION one of:\n"
     "import PATH... (bank files, folders of them),\n"
     "list [--search TEXT] [--tag T], show FINGERPRINT,\n"
     "export FINGERPRINT FILE, tag FINGERPRINT TAG...,\n"
     "forget FINGERPRINT",
     false, EBank::kNone, EOperands::kLibrary, true, false, false, false, false},
};

struct SAction {
  ELibraryAction action;
  const char* name;
  size_t least;  // words after the action
  size_t most;   // 0: any number
  const char* takes;
};

const SAction kActions[] = {
    {ELibraryAction::kImport, "import", 1, 0, "one PATH or more"},
    {ELibraryAction::kList, "list", 0, 0, "no words (give --search TEXT)"},
    {ELibraryAction::kShow, "show", 1, 1, "one FINGERPRINT"},
    {ELibraryAction::kExport, "export", 2, 2, "FINGERPRINT and FILE"},
    {ELibraryAction::kTag, "tag", 2, 0, "FINGERPRINT and one TAG or more"},
    {ELibraryAction::kForget, "forget", 1, 1, "one FINGERPRINT"},
};

// The names CLI11 knows the operands by, and how the help shows them.
constexpr const char* kItemsName = "ITEMS";
constexpr const char* kItemsShown = "SRC:L[=L2]...";
constexpr const char* kTargetName = "TARGET";
constexpr const char* kTargetShown = "FILE:L";
constexpr const char* kWordsName = "ARGS";
constexpr const char* kWordsShown = "[ARG...]";

// A location as the user counts them, 1 to 50, in plain decimal: "007"
// could be a program file's name (Program 007.tvxp is location 8).
bool ParseUserLocation(const std::string& text, unsigned* location, std::string* error) {
  const bool digits = !text.empty() && text.size() <= 2 && text[0] != '0' &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const unsigned value = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
  if (value < 1 || value > 50) {
    *error = "location must be 1 to 50, not '" + text + "'";
    return false;
  }
  *location = value - 1;
  return true;
}

// --location as ParseUserLocation reads it.
CLI::Validator LocationCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        unsigned location = 0;
        std::string error;
        if (ParseUserLocation(text, &location, &error)) {
          return {};
        }
        return "must be 1 to 50, not '" + text + "'";
      },
      "");
}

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
    // Before the commands: each command takes -h and --help for its own help.
    m_app.set_help_flag("-h,--help", "show this text (after a command: that command's)");
    m_app.set_version_flag("-V,--version", "", "show the program's version");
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
    m_quiet = m_app.add_flag("-q,--quiet", options->quiet,
                             "no progress and no line on success; failures are still\n"
                             "told on stderr");
    m_json = m_app.add_flag("--json", options->json,
                            "the result as one JSON document on stdout (ports,\n"
                            "inspect and the drum's commands)");

    for (const SCommand& command : kCommands) {
      CLI::App* sub = m_app.add_subcommand(command.name, command.description);
      if (command.bank != EBank::kNone) {
        CLI::Option* bank = sub->add_option("--bank", options->bank, "the drum's bank, 1 to 8")
                                ->check(BankCheck())
                                ->type_name("N");
        if (command.bank == EBank::kRequired) {
          bank->required();
        }
      }
      if (command.location) {
        sub->add_option("--location", m_locationText, "the location in the bank, 1 to 50")
            ->check(LocationCheck())
            ->type_name("L")
            ->required();
      }
      switch (command.operands) {
        case EOperands::kNone:
          break;
        case EOperands::kFile:
          sub->add_option("FILE", options->file)->required();
          break;
        case EOperands::kDir:
          sub->add_option("DIR", options->file)->required();
          break;
        case EOperands::kCompose:
          sub->add_option("OUT", options->file)->required();
          sub->add_option(kItemsName, m_items)->required();
          break;
        case EOperands::kLabel:
          sub->add_option(kTargetName, m_target)->required();
          sub->add_option("TEXT", options->text)->required();
          break;
        case EOperands::kLibrary:
          sub->add_option("--search", options->search,
                          "list: the programs with every word of TEXT in their\n"
                          "label, a tag or the fingerprint")
              ->type_name("TEXT");
          sub->add_option("--tag", options->tag, "list: only the programs tagged T")
              ->type_name("T");
          sub->add_option("ACTION", m_action)->required();
          sub->add_option(kWordsName, options->words);
          break;
      }
      if (command.force) {
        sub->add_flag("--force", options->force,
                      "replace existing bank files (FILE, OUT, or those in DIR)");
      }
      if (command.backup) {
        sub->add_flag("--backup", options->backup,
                      "first save the bank as the drum holds it: a safety copy\n"
                      "in $XDG_DATA_HOME/Tamvex Manager/Backups");
      }
      if (command.backupDir) {
        sub->add_option("--backup-dir", m_backupDir, "the safety copy goes into DIR instead")
            ->type_name("DIR");
      }
      if (command.noBackup) {
        sub->add_flag("--no-backup", options->noBackup,
                      "no safety copy of each bank first (restore) or of\n"
                      "location L (send-program); made by default");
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
      for (size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i]->parsed()) {
          m_options->helpCommand = kCommands[i].command;
        }
      }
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
    // CLI11's names of the operands it cannot name as the help does.
    for (const auto& [name, shown] : {std::pair<std::string, std::string>{kItemsName, kItemsShown},
                                      {kTargetName, kTargetShown}}) {
      for (size_t at = parseError.find(name); at != std::string::npos;
           at = parseError.find(name, at + shown.size())) {
        parseError.replace(at, name.size(), shown);
      }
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
      *error = std::string(command->name) + TakesText(command->operands);
      return false;
    }
    // An empty name or one ending in "/" names no file: get-bank would make
    // a hidden ".tvx_bank" in the current or that folder.
    const bool names =
        command->operands == EOperands::kFile || command->operands == EOperands::kCompose;
    const std::string operand = command->operands == EOperands::kCompose ? "OUT" : "FILE";
    if (names && m_options->file.empty()) {
      *error = operand + " is empty: give the name of a bank file";
      return false;
    }
    if (names && m_options->file.back() == '/') {
      *error = operand + " '" + m_options->file + "' ends in '/': give the name of a bank file";
      return false;
    }
    // Nor does a folder name a file to write: compose and get-bank would
    // make "..tvx_bank" of "." or "Folder.tvx_bank" beside Folder.
    const bool writes = command->command == ECommand::kGetBank ||
                        command->command == ECommand::kGetProgram ||
                        command->command == ECommand::kCompose;
    if (names && writes && NamesAFolder(m_options->file)) {
      *error = operand + " '" + m_options->file + "' is a folder: give the name of a bank file";
      return false;
    }
    if (!command->ports && (m_in->count() > 0 || m_out->count() > 0 || m_emulator->count() > 0)) {
      *error = std::string(command->name) + " takes no --in, --out or --emulator";
      return false;
    }
    if (m_json->count() > 0 && !TakesJson(*command)) {
      *error = std::string(command->name) + " takes no --json";
      return false;
    }
    if (!CheckStandardStreams(*command, error) || !CheckApiVariable(error)) {
      return false;
    }
    if (!CheckOperands(command->command, error)) {
      return false;
    }
    m_options->command = command->command;
    for (const CLI::App* sub : m_commands) {
      const CLI::Option* dir = sub->get_option_no_throw("--backup-dir");
      if (sub->parsed() && dir && dir->count() > 0) {
        m_options->backupDir = m_backupDir;
      }
    }
    if (command->noBackup && m_options->noBackup && m_options->backupDir) {
      *error = "--no-backup and --backup-dir do not go together";
      return false;
    }
    if (command->location) {
      std::string why;
      if (!ParseUserLocation(m_locationText, &m_options->location, &why)) {
        *error = "--location: " + why;
        return false;
      }
    }
    if (m_in->count() > 0) {
      m_options->in = m_inName;
    }
    if (m_out->count() > 0) {
      m_options->out = m_outName;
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
    for (size_t i = 0; i < m_commands.size(); ++i) {
      AddHelpLine(&help, Synopsis(i, true), kSynopsisColumn, m_commands[i]->get_description());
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
    AddHelpLine(&help, "-h, --help", kOptionColumn, m_app.get_help_ptr()->get_description());
    AddHelpLine(&help, "-V, --version", kOptionColumn, m_app.get_version_ptr()->get_description());
    help +=
        "\n"
        "The common options may come before or after the command; a command's own\n"
        "options come after it; 'tamvex-cli COMMAND --help' shows one command's.\n"
        "Progress goes to stderr, and only when it is a terminal. FILE of get-bank\n"
        "and get-program and OUT of compose get the extension .tvx_bank unless\n"
        "they have it. Locations L are 1 to 50, as inspect shows them.\n"
        "send-program and restore first save what they replace as a safety copy in\n"
        "$XDG_DATA_HOME/Tamvex Manager/Backups, unless told otherwise. A backup holds\n"
        "Bank 1.tvx_bank to Bank 8.tvx_bank (none for an empty bank); backup makes\n"
        "DIR when its parent folder is there.\n"
        "Exit codes: 0 success, 1 failure, 2 usage, 128+N stopped by signal N (130\n"
        "Ctrl-C, 129 SIGHUP, 131 SIGQUIT, 143 SIGTERM).\n";
    return help;
  }

  // One command's help: its synopsis, what it does, and each option it
  // takes, its own first and then the common ones that apply to it.
  std::string CommandHelp(ECommand which) const {
    size_t index = 0;
    while (index + 1 < m_commands.size() && kCommands[index].command != which) {
      ++index;
    }
    const SCommand& command = kCommands[index];
    const CLI::App* sub = m_commands[index];
    std::string help = "Usage: tamvex-cli " + Synopsis(index, false) + "\n\n";
    std::string description = sub->get_description();
    std::replace(description.begin(), description.end(), '\n', ' ');
    description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    help += description + ".\n\nOptions:\n";
    std::vector<const CLI::Option*> options;
    if (command.ports) {
      options.insert(options.end(), {m_in, m_out, m_emulator});
    }
    for (const CLI::Option* option : sub->get_options()) {
      if (option->nonpositional() && option != sub->get_help_ptr()) {
        options.push_back(option);
      }
    }
    if (command.ports || command.command == ECommand::kPorts) {
      options.push_back(m_api);
    }
    options.push_back(m_quiet);
    if (TakesJson(command)) {
      options.push_back(m_json);
    }
    for (const CLI::Option* option : options) {
      AddHelpLine(&help, Usage(option), kOptionColumn, option->get_description());
    }
    AddHelpLine(&help, "-h, --help", kOptionColumn, "show this text");
    return help;
  }

private:
  static constexpr size_t kSynopsisColumn = 49;
  static constexpr size_t kOptionColumn = 26;

  // "get-bank [--in NAME] [--out NAME] [--emulator] --bank N [--force] FILE";
  // aligned: the command's name padded, as the list of commands shows it.
  std::string Synopsis(size_t index, bool aligned) const {
    const CLI::App* sub = m_commands[index];
    std::string synopsis = sub->get_name();
    // The longer names are never cut.
    synopsis.resize(aligned ? std::max<size_t>(synopsis.size() + 1, 10) : synopsis.size() + 1, ' ');
    if (kCommands[index].ports) {
      synopsis += "[" + Usage(m_in) + "] [" + Usage(m_out) + "] ";
    }
    for (const CLI::Option* option : sub->get_options()) {
      if (option != sub->get_help_ptr()) {
        const std::string usage = Usage(option);
        const bool bare = option->get_required() || usage == kWordsShown;
        synopsis += (bare ? usage : "[" + usage + "]") + " ";
      }
    }
    synopsis.pop_back();
    return synopsis;
  }

  // The commands whose result is a document: what they list, or what they
  // did on the drum. compose and label only make or mark a file.
  static bool TakesJson(const SCommand& command) {
    return command.command != ECommand::kCompose && command.command != ECommand::kLabel;
  }

  // "-" names no file here: nothing is read from stdin or written to
  // stdout but results, so a "-" is a slip (or a file to name as ./-).
  bool CheckStandardStreams(const SCommand& command, std::string* error) const {
    std::vector<std::pair<std::string, std::string>> names;
    switch (command.operands) {
      case EOperands::kNone:
        break;
      case EOperands::kFile:
        names.emplace_back("FILE", m_options->file);
        break;
      case EOperands::kDir:
        names.emplace_back("DIR", m_options->file);
        break;
      case EOperands::kCompose:
        names.emplace_back("OUT", m_options->file);
        for (const std::string& item : m_items) {
          names.emplace_back("SRC", item.substr(0, item.rfind(':')));
        }
        break;
      case EOperands::kLabel:
        names.emplace_back("FILE", m_target.substr(0, m_target.rfind(':')));
        break;
      case EOperands::kLibrary:
        for (const std::string& word : m_options->words) {
          names.emplace_back("PATH", word);
        }
        break;
    }
    const CLI::Option* dir = nullptr;
    for (const CLI::App* sub : m_commands) {
      if (sub->parsed() && (dir = sub->get_option_no_throw("--backup-dir")) && dir->count() > 0) {
        names.emplace_back("--backup-dir", m_backupDir);
      }
    }
    for (const auto& [what, name] : names) {
      if (name == "-") {
        *error = what +
                 " '-': standard input and output are not read or written as a file"
                 " (a file named - is ./-)";
        return false;
      }
    }
    return true;
  }

  // TAMVEX_MIDI_API is read when --midi-api is not given, and is held to
  // the same names.
  bool CheckApiVariable(std::string* error) const {
    const char* value = std::getenv("TAMVEX_MIDI_API");
    Ivra::MIDI::EMIDIApi api = Ivra::MIDI::EMIDIApi::kAuto;
    if (m_api->count() > 0 || !value || !*value || Ivra::MIDI::ParseMIDIApi(value, &api)) {
      return true;
    }
    *error = std::string("TAMVEX_MIDI_API: '") + value + "' is not " +
             Tools::JoinMIDIApiNames(kApis, ", ", " or ");
    return false;
  }

  // "--bank N", "--force", "FILE".
  static std::string Usage(const CLI::Option* option) {
    if (option->get_positional()) {
      const std::string name = option->get_name();
      return name == kItemsName    ? kItemsShown
             : name == kTargetName ? kTargetShown
             : name == kWordsName  ? kWordsShown
                                   : name;
    }
    const std::string type = option->get_type_name();
    // "-q, --quiet": every name the option has.
    std::string names = option->get_name(false, true);
    for (size_t comma = names.find(','); comma != std::string::npos;
         comma = names.find(',', comma + 2)) {
      names.insert(comma + 1, " ");
    }
    return names + (type.empty() ? std::string() : " " + type);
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

  static const char* TakesText(EOperands operands) {
    switch (operands) {
      case EOperands::kNone:
        return " takes no FILE";
      case EOperands::kFile:
        return " takes one FILE";
      case EOperands::kDir:
        return " takes one DIR";
      case EOperands::kCompose:
        break;
      case EOperands::kLabel:
        return " takes FILE:L and one TEXT (put a TEXT of several words in quotes)";
      case EOperands::kLibrary:
        return " takes ACTION and its words";
    }
    return " takes OUT and SRC:L[=L2]...";
  }

  // The operands of compose and label, read.
  bool CheckOperands(ECommand command, std::string* error) {
    if (command == ECommand::kCompose) {
      m_options->items.clear();
      for (const std::string& text : m_items) {
        SComposeItem item;
        item.text = text;
        if (!ParseLocation(text, true, &item.from, &item.to, error)) {
          return false;
        }
        // A second program for one location is a slip, not a wish.
        for (const SComposeItem& earlier : m_options->items) {
          if (earlier.to == item.to) {
            *error = "location " + std::to_string(item.to + 1) +
                     " of OUT is given twice: " + earlier.text + " and " + item.text;
            return false;
          }
        }
        m_options->items.push_back(item);
      }
    } else if (command == ECommand::kLibrary) {
      return CheckLibrary(error);
    } else if (command == ECommand::kLabel) {
      SLocation target;
      if (!ParseLocation(m_target, false, &target, nullptr, error)) {
        return false;
      }
      m_options->file = target.file;
      m_options->location = target.location;
      const wxString text = wxString::FromUTF8(m_options->text);
      if (text.empty() != m_options->text.empty() || HoldsUndecodedBytes(m_options->text)) {
        *error = "TEXT is not valid UTF-8";
        return false;
      }
      wxString why;
      if (!Library::CLabelStore::CheckLabel(text, &why)) {
        *error = "TEXT: " + std::string(why.utf8_str());
        return false;
      }
    }
    return true;
  }

  // library's ACTION and what it takes.
  bool CheckLibrary(std::string* error) {
    const SAction* action = nullptr;
    for (const SAction& known : kActions) {
      if (m_action == known.name) {
        action = &known;
      }
    }
    if (!action) {
      *error =
          "library: unknown ACTION '" + m_action + "' (import, list, show, export, tag or forget)";
      return false;
    }
    const std::vector<std::string>& words = m_options->words;
    if (words.size() < action->least || (action->most > 0 && words.size() > action->most) ||
        (action->least == 0 && !words.empty())) {
      *error = std::string("library ") + action->name + " takes " + action->takes;
      return false;
    }
    const CLI::App* sub = nullptr;
    for (size_t i = 0; i < m_commands.size(); ++i) {
      if (kCommands[i].command == ECommand::kLibrary) {
        sub = m_commands[i];
      }
    }
    const bool listing = action->action == ELibraryAction::kList;
    for (const char* name : {"--search", "--tag"}) {
      if (!listing && sub->get_option(name)->count() > 0) {
        *error = std::string("library ") + action->name + " takes no " + name;
        return false;
      }
    }
    if (sub->get_option("--force")->count() > 0 && action->action != ELibraryAction::kExport) {
      *error = std::string("library ") + action->name + " takes no --force";
      return false;
    }
    if (action->action == ELibraryAction::kExport) {
      const std::string& file = words[1];
      if (file.empty() || file.back() == '/' || NamesAFolder(file)) {
        *error = "FILE '" + file + "' is not the name of a bank file";
        return false;
      }
    }
    if (action->action == ELibraryAction::kTag) {
      for (size_t i = 1; i < words.size(); ++i) {
        wxString why;
        const wxString tag = wxString::FromUTF8(words[i]);
        if (tag.empty() != words[i].empty() || HoldsUndecodedBytes(words[i])) {
          *error = "TAG is not valid UTF-8";
          return false;
        }
        if (!Library::CProgramLibrary::CheckTag(tag, &why)) {
          *error = "TAG '" + words[i] + "': " + std::string(why.utf8_str());
          return false;
        }
      }
    }
    m_options->action = action->action;
    return true;
  }

  SOptions* m_options;
  CLI::App m_app;
  std::string m_action;
  std::vector<CLI::App*> m_commands;  // as kCommands
  std::vector<std::string> m_items;
  std::string m_target;
  std::string m_backupDir;
  std::string m_locationText;
  std::string m_inName;
  std::string m_outName;
  std::string m_apiName;
  CLI::Option* m_in = nullptr;
  CLI::Option* m_out = nullptr;
  CLI::Option* m_emulator = nullptr;
  CLI::Option* m_api = nullptr;
  CLI::Option* m_quiet = nullptr;
  CLI::Option* m_json = nullptr;
};

}  // namespace

const char* GetCommandName(ECommand command) {
  for (const SCommand& known : kCommands) {
    if (known.command == command) {
      return known.name;
    }
  }
  return "";
}

bool ParseLocation(const std::string& text, bool allowTarget, SLocation* location, unsigned* to,
                   std::string* error) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    *error = "'" + text + "' is not " + (allowTarget ? "SRC:L or SRC:L=L2" : "FILE:L");
    return false;
  }
  std::string from = text.substr(colon + 1);
  std::string target;
  const size_t equals = allowTarget ? from.find('=') : std::string::npos;
  if (equals != std::string::npos) {
    target = from.substr(equals + 1);
    from.erase(equals);
  }
  SLocation parsed;
  parsed.file = text.substr(0, colon);
  if (!ParseUserLocation(from, &parsed.location, error)) {
    return false;
  }
  unsigned targetLocation = parsed.location;
  if (equals != std::string::npos && !ParseUserLocation(target, &targetLocation, error)) {
    return false;
  }
  *location = parsed;
  if (to) {
    *to = targetLocation;
  }
  return true;
}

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

std::string GetUsage(ECommand command) {
  try {
    SOptions options;
    const CCommandLine line(&options);
    return command == ECommand::kNone ? line.Help() : line.CommandHelp(command);
  } catch (const CLI::Error& e) {
    return e.what();
  }
}

}  // namespace Cli
