#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <CLI/Validators.hpp>

#include "ivra/midi/MIDIService.h"

namespace Tools {

// The MIDI service's names of the given choices joined for the user, such as
// "alsa, jack, builtin or auto" (separator ", ", last " or ").
inline std::string JoinMIDIApiNames(const std::vector<Ivra::MIDI::EMIDIApi>& apis,
                                    const std::string& separator, const std::string& last) {
  std::string names;
  for (size_t i = 0; i < apis.size(); ++i) {
    if (i > 0) {
      names += i + 1 < apis.size() ? separator : last;
    }
    names += Ivra::MIDI::GetMIDIApiName(apis[i]);
  }
  return names;
}

// The check of a --midi-api value: one of the MIDI service's own names of the
// choices this program can use (every one unless told). A refusal names them;
// a value that passes reads through Ivra::MIDI::ParseMIDIApi.
inline CLI::Validator MIDIApiCheck(std::vector<Ivra::MIDI::EMIDIApi> usable = {
                                       std::begin(Ivra::MIDI::kMIDIApis),
                                       std::end(Ivra::MIDI::kMIDIApis)}) {
  const std::string names = JoinMIDIApiNames(usable, ", ", " or ");
  return CLI::Validator(
      [usable, names](std::string& text) -> std::string {
        Ivra::MIDI::EMIDIApi api = Ivra::MIDI::EMIDIApi::kAuto;
        if (Ivra::MIDI::ParseMIDIApi(text, &api) &&
            std::find(usable.begin(), usable.end(), api) != usable.end()) {
          return {};
        }
        return "must be " + names + ", not '" + text + "'";
      },
      "");
}

}  // namespace Tools
