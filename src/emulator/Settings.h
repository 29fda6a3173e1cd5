#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Emulator {

// What the emulated drum does with a request, and how its replies travel.
// Every field can be changed while the drum runs (CDrum::Configure); the next
// request sees the new values.
struct SSettings {
  enum class ESilence {
    kNone,      // answers everything
    kAll,       // ignores every request
    kProgDump,  // ignores program-dump requests, answers the control protocol
  };

  // What happens to the reply of the faultAt-th request and of the
  // faultCount - 1 requests after it. The request itself is carried out (a
  // data message is stored) unless the fault says otherwise.
  enum class EFault {
    kNone,
    kNoReply,          // the reply is lost
    kBadCheck,         // the reply's check byte is wrong
    kBadManufacturer,  // the reply's manufacturer byte is 0x41 instead of 0x7D
    kUnexpected,       // another message of the same protocol comes instead
    kAckCode,          // a program-dump request is answered by an acknowledgement
                       // with faultAckCode (a data message is then stored only
                       // when that code is 0)
    kDuplicate,        // the reply comes twice
    kInterrupted,      // the start of a System Exclusive message that was cut
                       // off (F0 01 02, no F7) comes just before the reply
  };

  // A fault of its own: what it does to the replies of the requests it hits.
  struct SFault {
    EFault kind = EFault::kNone;
    unsigned at = 0;  // 1 is the first request the drum receives; 0 never
    unsigned count = 1;
    uint8_t ackCode = 0;  // kAckCode
  };

  static constexpr int kNoProgDump = -1;

  // Control protocol: the version reply (message 7) carries this result byte,
  // version and build. Result 3 means that the drum knows no version.
  uint8_t versionResult = 0;
  uint16_t version = 0x0123;
  uint16_t build = 0x0456;

  // Program-dump protocol version the drum speaks and lists in its protocol
  // reply, or kNoProgDump: not listed, and its requests are ignored.
  int progDumpVersion = 3;

  ESilence silence = ESilence::kNone;

  // Time between a request's last byte and the start of its reply.
  std::chrono::microseconds latency{0};

  // Emulates the pace of a MIDI cable in both directions: 31250 baud, 10 bits
  // a byte, so 320 microseconds for every byte, one message after the other.
  bool wireRate = false;

  // Data messages are refused with acknowledgement code 2 and not stored.
  bool memoryProtected = false;

  EFault fault = EFault::kNone;
  unsigned faultAt = 0;  // 1 is the first request the drum receives; 0 never
  unsigned faultCount = 1;
  uint8_t faultAckCode = 0;
  // Faults beside the one above, each on requests of its own, so that one
  // run can meet a lost, a doubled and a damaged reply. Where several hit one
  // request, the last of these wins, and any of these over the one above.
  std::vector<SFault> moreFaults;

  // Real-time bytes of the drum's own, as many drums and every rig with a
  // clock or a merger send them: active sensing (FE every 300 ms) and the
  // clock (F8 at 120 BPM, 24 a quarter note). They travel as a cable carries
  // them: one that is due while a reply is on its way goes between that
  // reply's bytes (a reply takes its wire time on the cable, also when the
  // wire rate is not emulated).
  bool activeSensing = false;
  bool clock = false;

  // The drum's messages reach the computer cut into pieces of this many
  // bytes: packets of the built-in device (3 is what USB MIDI does), events
  // of JACK (two a period) or of the ALSA sequencer (256 is what a hardware
  // port delivers); 0 sends them whole.
  unsigned packetSize = 0;
};

constexpr std::chrono::nanoseconds kActiveSensingPeriod{300000000};
// 120 beats a minute, 24 clocks a beat: 60 s / 2880.
constexpr std::chrono::nanoseconds kClockPeriod{20833333};

// Time a message of this many bytes takes on a MIDI cable.
constexpr std::chrono::microseconds WireTime(size_t bytes) {
  return std::chrono::microseconds(320 * static_cast<long long>(bytes));
}

}  // namespace Emulator
