#pragma once

// What a connection attempt shows on the status line, in the window and on
// the command line alike.
namespace Connection {

inline constexpr char kHandshaking[] = "Handshaking...";
// No usable port pair is open.
inline constexpr char kSelectPorts[] = "Please select MIDI ports to get started";
// The handshake's outcomes (Judge).
inline constexpr char kReady[] = "Ready to roll";
inline constexpr char kTooOld[] = "The OS in your drum is too old. Please upgrade.";
// The drum speaks a later program-dump protocol than this program.
inline constexpr char kTooNew[] =
    "The OS in your drum is newer than this manager. Please update Tamvex Manager.";
inline constexpr char kNoReply[] = "No reply from drum. Please check MIDI setup.";
// "%s" is the control client's text for the result.
inline constexpr char kUnableToConnect[] = "Unable to connect to drum: %s";

}  // namespace Connection
