#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/Memory.h"
#include "emulator/Settings.h"

namespace Emulator {

// The drum's protocol side: takes one received System Exclusive message and
// gives the frames to send back, with the configured faults applied. The
// frames are built and parsed by the wire protocol's own message classes. Not
// locked; the drum calls it from its thread with its state locked.
class CResponder {
public:
  struct SContext {
    const SSettings& settings;
    CMemory& memory;
    unsigned& requests;   // counted up for every request received
    uint32_t& serial;     // the serial number, set by a request
    bool stored = false;  // set when the memory was changed
  };

  // The protocols' versions come from the settings.
  explicit CResponder(const SSettings& settings);
  ~CResponder();
  CResponder(const CResponder&) = delete;
  CResponder& operator=(const CResponder&) = delete;

  std::vector<std::vector<uint8_t>> Handle(const uint8_t* message, size_t length,
                                           SContext& context);

private:
  class CPort;
  class CCtrl;
  class CProgDump;

  std::unique_ptr<CPort> m_port;
  std::unique_ptr<CCtrl> m_ctrl;
  std::unique_ptr<CProgDump> m_progDump;
};

}  // namespace Emulator
