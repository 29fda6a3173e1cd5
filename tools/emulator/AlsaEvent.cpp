#include "emulator/AlsaEvent.h"

namespace Emulator {

namespace {

snd_seq_event_type_t RealTimeEvent(uint8_t byte) {
  switch (byte) {
    case 0xF8:
      return SND_SEQ_EVENT_CLOCK;
    case 0xFA:
      return SND_SEQ_EVENT_START;
    case 0xFB:
      return SND_SEQ_EVENT_CONTINUE;
    case 0xFC:
      return SND_SEQ_EVENT_STOP;
    case 0xFE:
      return SND_SEQ_EVENT_SENSING;
    case 0xFF:
      return SND_SEQ_EVENT_RESET;
    default:
      return SND_SEQ_EVENT_NONE;
  }
}

}  // namespace

bool ToAlsaEvent(std::vector<uint8_t>& piece, snd_seq_event_t* event) {
  snd_seq_ev_clear(event);
  if (piece.empty()) {
    return false;
  }
  if (piece.size() == 1 && piece[0] >= 0xF8) {
    event->type = RealTimeEvent(piece[0]);
    snd_seq_ev_set_fixed(event);
    return event->type != SND_SEQ_EVENT_NONE;
  }
  // The sequencer passes System Exclusive data on as they are, a piece of a
  // longer message (no F0 or no F7) too; that is how hardware ports deliver
  // long messages.
  snd_seq_ev_set_sysex(event, static_cast<unsigned int>(piece.size()), piece.data());
  return true;
}

}  // namespace Emulator
