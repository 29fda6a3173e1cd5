#include "emulator/CutMessage.h"

namespace Emulator {

namespace {

constexpr uint8_t kFirstRealTime = 0xF8;
constexpr uint8_t kSysExEnd = 0xF7;

}  // namespace

std::vector<std::vector<uint8_t>> CutMessage(const uint8_t* data, size_t length, size_t pieceSize,
                                             ERealTimePlace place) {
  std::vector<std::vector<uint8_t>> pieces;
  std::vector<uint8_t> piece;
  const auto flush = [&] {
    if (!piece.empty()) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  };
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = data[i];
    if (byte >= kFirstRealTime) {
      if (place == ERealTimePlace::kWhereItStands) {
        flush();
      }
      pieces.push_back({byte});
      continue;
    }
    piece.push_back(byte);
    // The sequencer's encoder sends a System Exclusive event when its buffer
    // is full or the message ends.
    if ((pieceSize != 0 && piece.size() == pieceSize) ||
        (place == ERealTimePlace::kBeforeItsPiece && byte == kSysExEnd)) {
      flush();
    }
  }
  flush();
  return pieces;
}

}  // namespace Emulator
