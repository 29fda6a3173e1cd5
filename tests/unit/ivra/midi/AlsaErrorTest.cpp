#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "ivra/midi/AlsaError.h"
#include "ivra/midi/AlsaProbe.h"

namespace {

using Ivra::MIDI::EMIDIApi;
using Ivra::MIDI::Service::EAlsaSequencer;
using Ivra::MIDI::Service::EAlsaStep;

TEST(AlsaError, EveryFailureSaysWhy) {
  const struct {
    EAlsaStep step;
    int error;
    const char* reason;
  } cases[] = {
      {EAlsaStep::kSequencer, -EACCES, "Permission denied (is the user in the audio group?)"},
      {EAlsaStep::kSequencer, -EPERM, "Permission denied (is the user in the audio group?)"},
      {EAlsaStep::kSequencer, -ENOENT, "there is no ALSA sequencer (/dev/snd/seq)"},
      {EAlsaStep::kSequencer, -ENODEV, "there is no ALSA sequencer (/dev/snd/seq)"},
      {EAlsaStep::kPort, -EBUSY, "the port is busy (another program holds it)"},
      {EAlsaStep::kPort, -ENOENT, "the port is gone"},
      {EAlsaStep::kPort, -EINVAL, "the port is gone"},
      {EAlsaStep::kPort, -ENODEV, "the port is gone"},
      {EAlsaStep::kPort, -EPERM, "the port refuses connections"},
      // Anything else in alsa-lib's own words.
      {EAlsaStep::kPort, -ENOMEM, "Cannot allocate memory"},
      {EAlsaStep::kSequencer, -EMFILE, "Too many open files"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reason, Ivra::MIDI::Service::AlsaErrorReason(c.step, c.error)) << c.error;
  }
}

TEST(AlsaError, TheWholeTextNamesThePort) {
  EXPECT_EQ(
      "MIDI in \"UM-ONE:UM-ONE MIDI 1\": the port is busy (another program holds it)",
      Ivra::MIDI::Service::AlsaOpenFailure(true, "UM-ONE:UM-ONE MIDI 1", EAlsaStep::kPort, -EBUSY));
  EXPECT_EQ("MIDI out \"tamvex-drum:in\": Permission denied (is the user in the audio group?)",
            Ivra::MIDI::Service::AlsaOpenFailure(false, "tamvex-drum:in", EAlsaStep::kSequencer,
                                                 -EACCES));
}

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
