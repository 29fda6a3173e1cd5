#pragma once

#include <string>

namespace Ivra {
namespace MIDI {
namespace Service {

// The text as valid UTF-8: every byte sequence that is not UTF-8 (a stray
// continuation byte, a cut sequence, an overlong form, a surrogate, a value
// past U+10FFFF) becomes U+FFFD, one for each maximal invalid part, so that
// a device with a name in Latin-1 is still listed and told apart.
std::string ToValidUtf8(const std::string& text);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
