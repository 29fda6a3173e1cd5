#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Emulator {

// Where a transport puts a real-time byte that stands between the bytes of a
// System Exclusive message.
enum class ERealTimePlace {
  // A bridge to JACK: the real-time byte is an event of its own, between the
  // pieces of the message before and after it.
  kWhereItStands,
  // A hardware port of the ALSA sequencer: bytes of System Exclusive are
  // gathered until a piece is full or F7 comes, while a real-time byte is
  // handed on at once, so it goes before the piece it arrived in.
  kBeforeItsPiece,
};

// One of the drum's messages (as CDrum::IOutput gets it) as the transport
// hands it on: runs of at most pieceSize bytes that are not real-time (0: no
// limit), every real-time byte (F8 to FF) in a piece of its own. A message
// cut off before its F7 ends with what it had.
std::vector<std::vector<uint8_t>> CutMessage(const uint8_t* data, size_t length, size_t pieceSize,
                                             ERealTimePlace place);

}  // namespace Emulator
