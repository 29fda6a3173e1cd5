#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <vector>

namespace Emulator {

// The sequencer event that carries one piece of a message cut for ALSA
// (CutMessage with kBeforeItsPiece): a real-time byte as its own event, any
// other piece as System Exclusive of variable length, which points at the
// piece's bytes (so the piece must outlive the event's sending). Only the
// type and the data are set: source, destination and scheduling are the
// sender's. False for the undefined real-time bytes F9 and FD, which have no
// event.
[[nodiscard]] bool ToAlsaEvent(std::vector<uint8_t>& piece, snd_seq_event_t* event);

}  // namespace Emulator
