#pragma once

#include <cstdint>

namespace Protocol {
namespace ProgDump {

// Fixed underlying type: a value outside the list is still a value, and
// GetResultString has a text for it.
enum EResult : int {
  Success = 0,
  Error = 1,
  NoReply = 2,
  Busy = 3,
};

// Where the program-dump client reports the end of each operation, exactly
// once per operation. Called on the main event loop, from a reply's dispatch
// or from the reply timer, with the client already idle again: the receiver
// may start the next operation from inside the call.
class IProgDump {
public:
  // One received program. Meaningful only with Success; data points into the
  // protocol's shared receive buffer and is valid only during the call.
  struct SData {
    uint32_t bank = 0;     // bank code as the drum sent it: bank number OR 0x40
    uint32_t program = 0;  // location in the bank
    uint32_t extra = 0;    // kept with the program and sent back with it
    uint32_t size = 0;     // number of data bytes
    const unsigned char* data = nullptr;
  };

  // An upload ended with data (Success) or without an answer (NoReply).
  virtual void ProgDump_OnData(EResult result, const SData& data) = 0;
  // An upload ended without data (an empty location, or a refusal), or a
  // download ended.
  virtual void ProgDump_OnDone(EResult result) = 0;
  // The pending request had no answer in time and went again: this is its
  // send-th send of at most sends. The operation goes on.
  virtual void ProgDump_OnRepeat(unsigned send, unsigned sends) {
    (void)send;
    (void)sends;
  }

protected:
  ~IProgDump() = default;
};

}  // namespace ProgDump
}  // namespace Protocol
