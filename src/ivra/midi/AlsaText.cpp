#include "ivra/midi/AlsaText.h"

#include <cstddef>
#include <cstdint>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at text[at], or the length of the
// invalid part to replace (the lead byte and the continuation bytes that
// still fitted, as Unicode's "maximal subpart" rule has it), with *valid set.
size_t Sequence(const std::string& text, size_t at, bool* valid) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  *valid = true;
  if (lead < 0x80) {
    return 1;
  }
  size_t length = 0;
  uint8_t low = 0x80;  // the second byte's range, narrowed where the lead demands it
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) {
      low = 0xA0;  // overlong below
    } else if (lead == 0xED) {
      high = 0x9F;  // surrogates above
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) {
      low = 0x90;  // overlong below
    } else if (lead == 0xF4) {
      high = 0x8F;  // past U+10FFFF above
    }
  } else {
    *valid = false;  // a continuation byte, C0, C1 or F5..FF
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= text.size()) {
      *valid = false;
      return i;
    }
    const uint8_t next = byte(at + i);
    const uint8_t min = i == 1 ? low : 0x80;
    const uint8_t max = i == 1 ? high : 0xBF;
    if (next < min || next > max) {
      *valid = false;
      return i;
    }
  }
  return length;
}

}  // namespace

std::string ToValidUtf8(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    bool valid = false;
    const size_t length = Sequence(text, at, &valid);
    if (valid) {
      result.append(text, at, length);
    } else {
      result += kReplacement;
    }
    at += length;
  }
  return result;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
