#pragma once

// tamvex-cli over the kernel's ALSA sequencer against tamvex-drum, in
// scripts/alsa-vm's guest: the drum as a client of the sequencer
// (tamvex-drum --midi-api alsa), or behind snd-virmidi's first rawmidi
// device (tamvex-drum --rawmidi), whose replies reach us through the
// kernel's byte-to-event encoder as they do from a USB MIDI interface.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulator/Memory.h"
#include "support/DrumProcess.h"
#include "support/MIDIServices.h"
#include "support/cli/CliFixture.h"
#include "support/transfer/BankCases.h"
#include "support/transfer/BankFiles.h"

namespace TamvexTest {

enum class ERig {
  kSequencer,  // the drum's own ports on the sequencer
  kCable,      // the drum behind snd-virmidi's first rawmidi device
};

// The first virtual card's first device, and its sequencer port.
inline constexpr const char* kDevice = "/dev/snd/midiC0D0";
inline constexpr const char* kCablePort = "Virtual Raw MIDI 0-0:VirMIDI 0-0";

class CliOverAlsa : public CliProgram {
protected:
  void SetUp() override {
    TAMVEX_REQUIRE_ALSA();
    m_api = "alsa";
  }
  void TearDown() override { m_drum.Stop(); }

  bool StartDrum(ERig rig, std::vector<std::string> options) {
    m_drum.Stop();
    if (rig == ERig::kCable) {
      options.insert(options.begin(), {"--rawmidi", kDevice});
    } else {
      options.insert(options.begin(), {"--midi-api", "alsa", "--name",
                                       CDrumProcess::UniqueName("tvx-alsa")});
    }
    m_rig = rig;
    if (!m_drum.Start(options)) {
      ADD_FAILURE() << m_drum.GetError();
      return false;
    }
    return true;
  }
  std::vector<std::string> With(std::vector<std::string> arguments) const {
    const bool cable = m_rig == ERig::kCable;
    const std::vector<std::string> ports = {"--in", cable ? kCablePort : m_drum.OutName(),
                                            "--out", cable ? kCablePort : m_drum.InName()};
    arguments.insert(arguments.end(), ports.begin(), ports.end());
    return arguments;
  }
  CCliProcess::SOutcome Run(const std::vector<std::string>& arguments) {
    return Cli(With(arguments), std::chrono::milliseconds(180000));
  }
  // The bank file holds the demonstration programs of demoBank (0 to 7)
  // at their locations, and nothing else.
  void ExpectDemoBank(const std::string& file, unsigned demoBank) {
    const auto programs = ReadBank(file);
    size_t held = 0;
    for (unsigned location = 0; location < 50; ++location) {
      Emulator::SProgram expected;
      if (!Emulator::CMemory::MakeDemoProgram(demoBank, location, &expected)) {
        continue;
      }
      ++held;
      const std::string name = ProgramEntryName(location);
      ASSERT_EQ(programs.count(name), 1u) << name;
      EXPECT_EQ(programs.at(name).data, expected.data) << name;
      EXPECT_EQ(programs.at(name).extra, expected.extra) << name;
    }
    EXPECT_EQ(programs.size(), held);
  }

  CDrumProcess m_drum;
  ERig m_rig = ERig::kSequencer;
};

}  // namespace TamvexTest
