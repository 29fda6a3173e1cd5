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
  kInspect,
  kBackup,
  kRestore,
};

// The command line of tamvex-cli, checked: what a command needs is there and
// nothing it does not take.
struct SOptions {
  ECommand command = ECommand::kNone;
  std::optional<std::string> in;
  std::optional<std::string> out;
  bool emulator = false;
  int bank = 0;      // 1 to 8, as the user counts banks
  std::string file;  // FILE, or DIR of backup and restore
  bool force = false;
  // send-bank: a safety copy of the bank first, in the backups folder or in
  // backupDir.
  bool backup = false;
  std::optional<std::string> backupDir;
  // restore: no safety copies first.
  bool noBackup = false;
  std::optional<Ivra::MIDI::EMIDIApi> api;
  bool help = false;
  bool version = false;
};

// Exit codes.
enum EExit {
  kExitOK = 0,
  kExitFailure = 1,
  kExitUsage = 2,
  kExitCancelled = 130,
};

// False, with the reason in *error, for a command line that does not fit.
[[nodiscard]] bool ParseOptions(const std::vector<std::string>& arguments, SOptions* options,
                                std::string* error);
std::string GetUsage();

}  // namespace Cli
