/*
 * Checks how ALSA error codes turn into a MIDI status and a sentence for the user, and how the
 * result of opening the sequencer steers the automatic choice between MIDI APIs. The functions
 * under test take plain error codes and flags, so no sequencer or device is needed. Codes are
 * negative errno values, as alsa-lib returns them, with 0 for success.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ivra/midi/AlsaError.h"
#include "ivra/midi/AlsaProbe.h"
#include "ivra/midi/MIDIDevice.h"

namespace {

using Ivra::MIDI::EMIDIApi;
using Ivra::MIDI::Service::EAlsaSequencer;
using Ivra::MIDI::Service::EAlsaStep;

// As the window and the command line read them: the stream's
// "MIDI input "<name>" cannot be opened: " and then this.
TEST(AlsaError, EveryFailureSaysWhy) {
  // The step matters as much as the code. -EPERM is a permission problem on the sequencer but a
  // refused connection on a port, and -ENOENT means no sequencer in one case and no such port in
  // the other.
  const struct {
    EAlsaStep step;
    int error;
    Ivra::MIDI::MIDIStatus status;
    const char* reason;
  } cases[] = {
      {EAlsaStep::kSequencer, -EACCES, Ivra::MIDI::kMIDIStatusPermissionDenied,
       "permission denied on the ALSA sequencer (is the user in the audio group?)"},
      {EAlsaStep::kSequencer, -EPERM, Ivra::MIDI::kMIDIStatusPermissionDenied,
       "permission denied on the ALSA sequencer (is the user in the audio group?)"},
      {EAlsaStep::kSequencer, -ENOENT, Ivra::MIDI::kMIDIStatusOpenFailed,
       "there is no ALSA sequencer (/dev/snd/seq)"},
      {EAlsaStep::kPort, -EBUSY, Ivra::MIDI::kMIDIStatusBusy,
       "the port is busy (another program holds it)"},
      {EAlsaStep::kPort, -ENOENT, Ivra::MIDI::kMIDIStatusNoEndpoint, "no such port"},
      {EAlsaStep::kPort, -EINVAL, Ivra::MIDI::kMIDIStatusNoEndpoint, "no such port"},
      {EAlsaStep::kPort, -ENODEV, Ivra::MIDI::kMIDIStatusNoEndpoint, "no such port"},
      {EAlsaStep::kPort, -EPERM, Ivra::MIDI::kMIDIStatusOpenFailed, "the port refuses connections"},
      // Anything else in alsa-lib's own words.
      {EAlsaStep::kPort, -ENOMEM, Ivra::MIDI::kMIDIStatusOpenFailed,
       "ALSA: Cannot allocate memory"},
      {EAlsaStep::kSequencer, -EMFILE, Ivra::MIDI::kMIDIStatusOpenFailed,
       "ALSA: Too many open files"},
  };
  for (const auto& c : cases) {
    std::string detail;
    const Ivra::MIDI::MIDIStatus status =
        Ivra::MIDI::Service::AlsaOpenStatus(c.step, c.error, &detail);
    EXPECT_EQ(c.status, status) << c.error;
    // Status and detail are checked together through the function that builds the final reason,
    // since the text may come from either.
    EXPECT_EQ(c.reason, Ivra::MIDI::GetOpenFailureReason(status, detail)) << c.error;
  }
  // Success must not write to the detail, so a text put there beforehand survives.
  std::string untouched = "kept";
  EXPECT_EQ(Ivra::MIDI::kMIDIStatusOK,
            Ivra::MIDI::Service::AlsaOpenStatus(EAlsaStep::kPort, 0, &untouched));
  EXPECT_EQ("kept", untouched);
}

// Refused means the sequencer is there but access is denied; absent means there is none to open.
// The choice of API below depends on this difference.
TEST(AlsaProbe, WhatOpeningTheSequencerTells) {
  using Ivra::MIDI::Service::ClassifyAlsaOpen;
  EXPECT_EQ(EAlsaSequencer::kUsable, ClassifyAlsaOpen(0));
  EXPECT_EQ(EAlsaSequencer::kRefused, ClassifyAlsaOpen(-EACCES));
  EXPECT_EQ(EAlsaSequencer::kRefused, ClassifyAlsaOpen(-EPERM));
  EXPECT_EQ(EAlsaSequencer::kAbsent, ClassifyAlsaOpen(-ENOENT));
  EXPECT_EQ(EAlsaSequencer::kAbsent, ClassifyAlsaOpen(-ENODEV));
  EXPECT_EQ(EAlsaSequencer::kAbsent, ClassifyAlsaOpen(-ENXIO));
}

TEST(AlsaProbe, AutoNeverTakesJackWhenTheSequencerRefusesUs) {
  using Ivra::MIDI::Service::ChooseAutoMIDIApi;
  // All six combinations. JACK counts only when the sequencer is absent: with a refused one the
  // answer is ALSA whether JACK runs or not, and with neither present it is the builtin API.
  const struct {
    EAlsaSequencer alsa;
    bool jack;
    EMIDIApi chosen;
  } cases[] = {
      {EAlsaSequencer::kAbsent, false, EMIDIApi::kBuiltin},
      {EAlsaSequencer::kAbsent, true, EMIDIApi::kJack},
      {EAlsaSequencer::kRefused, false, EMIDIApi::kAlsa},
      {EAlsaSequencer::kRefused, true, EMIDIApi::kAlsa},
      {EAlsaSequencer::kUsable, false, EMIDIApi::kAlsa},
      {EAlsaSequencer::kUsable, true, EMIDIApi::kAlsa},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.chosen, ChooseAutoMIDIApi(c.alsa, c.jack))
        << static_cast<int>(c.alsa) << " jack " << c.jack;
  }
}

}  // namespace
