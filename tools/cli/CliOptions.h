#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ivra/midi/MIDIService.h"

namespace Cli {

enum class ECommand {
  kNone,
  kPorts,
  kTest,
  kGetBank,
  kSendBank,
  kGetProgram,
  kSendProgram,
  kInspect,
  kCompose,
  kLabel,
  kBackup,
  kRestore,
  kLibrary,
};

// What library does: the word after it.
enum class ELibraryAction {
  kNone,
  kImport,  // PATH...
  kList,    // [--search TEXT] [--tag T]
  kShow,    // FINGERPRINT
  kExport,  // FINGERPRINT FILE
  kTag,     // FINGERPRINT TAG...
  kForget,  // FINGERPRINT
};

// A location of a bank file, as compose's SRC:L[=L2] and label's FILE:L
// name it. Locations are 0 to 49 here, 1 to 50 on the command line.
struct SLocation {
  std::string file;
  unsigned location = 0;
  bool operator==(const SLocation& other) const {
    return file == other.file && location == other.location;
  }
};

// One SRC:L[=L2] of compose: the program at from goes to location to of OUT.
struct SComposeItem {
  SLocation from;
  unsigned to = 0;
  std::string text;  // as given, for the messages
  bool operator==(const SComposeItem& other) const {
    return from == other.from && to == other.to && text == other.text;
  }
};

// The command line of tamvex-cli, checked: what a command needs is there and
// nothing it does not take.
struct SOptions {
  ECommand command = ECommand::kNone;
  std::optional<std::string> in;
  std::optional<std::string> out;
  bool emulator = false;
  int bank = 0;      // 1 to 8, as the user counts banks; 0 when not given
  std::string file;  // FILE, OUT of compose, or DIR of backup and restore
  bool force = false;
  // compose: file is OUT.
  std::vector<SComposeItem> items;
  // label: file and location are FILE:L; an empty text removes the label.
  // get-program and send-program: location is --location.
  unsigned location = 0;
  std::string text;
  // send-bank: a safety copy of the bank first, in the backups folder or in
  // backupDir; send-program: its copy goes into backupDir.
  bool backup = false;
  std::optional<std::string> backupDir;
  // restore and send-program: no safety copies first.
  bool noBackup = false;
  std::optional<Ivra::MIDI::EMIDIApi> api;
  // library: the action, and the words after it (paths; or the fingerprint
  // first, then the file or the tags); list's --search and --tag.
  ELibraryAction action = ELibraryAction::kNone;
  std::vector<std::string> words;
  std::string search;
  std::string tag;
  // No progress and no completion line; failures still go to stderr.
  bool quiet = false;
  // ports, inspect and the drum's commands: one JSON document on stdout.
  bool json = false;
  bool help = false;
  // The command whose help was asked for (COMMAND --help); kNone for the
  // whole program's.
  ECommand helpCommand = ECommand::kNone;
  bool version = false;
};

// Exit codes.
enum EExit {
  kExitOK = 0,
  kExitFailure = 1,
  kExitUsage = 2,
  // Stopped by a signal (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT): this plus the
  // signal's number, as a shell reports a program that a signal ended.
  kExitSignal = 128,
};

// The command's name on the command line: "get-bank".
const char* GetCommandName(ECommand command);

// "FILE:L" with L 1 to 50 (the last colon divides them, so FILE may hold
// colons), and with allowTarget "FILE:L=L2" too (*to then L2, else L): false
// with the reason.
[[nodiscard]] bool ParseLocation(const std::string& text, bool allowTarget, SLocation* location,
                                 unsigned* to, std::string* error);

// False, with the reason in *error, for a command line that does not fit.
[[nodiscard]] bool ParseOptions(const std::vector<std::string>& arguments, SOptions* options,
                                std::string* error);
// The help of the whole program, or of one command: its synopsis, what it
// does and every option it takes.
std::string GetUsage(ECommand command = ECommand::kNone);

}  // namespace Cli
