#pragma once

#include <string>

#include <CLI/Error.hpp>

namespace Tools {

// The reason CLI11 gives for a command line it refuses, put in the words of
// our programs' help where CLI11's own would puzzle: a value given to a flag
// (--empty=yes) reads "empty was given a disallowed flag override".
inline std::string ParseErrorText(const CLI::ParseError& error) {
  const std::string what = error.what();
  const std::string override = " was given a disallowed flag override";
  if (what.size() > override.size() &&
      what.compare(what.size() - override.size(), override.size(), override) == 0) {
    return "--" + what.substr(0, what.size() - override.size()) + " takes no value";
  }
  return what;
}

}  // namespace Tools
