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
};

// The command line of tamvex-cli, checked: what a command needs is there and
// nothing it does not take.
struct SOptions {
  ECommand command = ECommand::kNone;
  std::optional<std::string> in;
  std::optional<std::string> out;
  bool emulator = false;
  int bank = 0;  // 1 to 8, as the user counts banks
  std::string file;
  bool force = false;
  std::optional<Ivra::MIDI::EMIDIApi> api;
  bool help = false;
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

// False, with the reason in *error, for a command line that does not fit.
[[nodiscard]] bool ParseOptions(const std::vector<std::string>& arguments, SOptions* options,
                                std::string* error);
std::string GetUsage();

}  // namespace Cli
