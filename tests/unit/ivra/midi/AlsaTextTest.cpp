/*
 * Runs a table of byte strings through ToValidUtf8 and compares each result with the text
 * expected: well-formed UTF-8 comes back unchanged, malformed bytes come back as U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>

#include "ivra/midi/AlsaText.h"

namespace {

#define FFFD "\xEF\xBF\xBD"

// A sequence cut short gives one mark for all of its bytes (E2 82 gives one), while a forbidden
// sequence gives one mark per byte (ED A0 80 gives three).
TEST(AlsaText, InvalidUtf8BecomesReplacementCharacters) {
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII", "UM-ONE MIDI 1", "UM-ONE MIDI 1"},
      {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB9",
       "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB9"},
      {"Latin-1", "Ger\xE4t", "Ger" FFFD "t"},
      {"stray continuation bytes",
       "a\x80\xBF"
       "b",
       "a" FFFD FFFD "b"},
      {"cut at the end", "a\xE2\x82", "a" FFFD},
      {"cut by a letter",
       "\xE2\x82"
       "a",
       FFFD "a"},
      {"overlong slash", "\xC0\xAF", FFFD FFFD},
      {"overlong three bytes", "\xE0\x80\xAF", FFFD FFFD FFFD},
      {"surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
      {"past U+10FFFF", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
      {"F5 and FF", "\xF5\xFF", FFFD FFFD},
      {"last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"a NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, Ivra::MIDI::Service::ToValidUtf8(c.in)) << c.what;
  }
}

}  // namespace
