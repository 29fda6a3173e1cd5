// Fitting a text to a label: whole when it fits, wrapped at spaces (and
// after a path's slashes), else shortened in the middle, a path keeping its
// file name. Measured here as 10 pixels a character.
#include <gtest/gtest.h>

#include <string>

#include <wx/arrstr.h>

#include "ui/TextFit.h"

namespace {

// Handed to FitText as its ruler. The width grows evenly with the count of characters, not bytes,
// so the ellipsis, three bytes in UTF-8, measures 10 pixels like a letter and the expected texts
// can be counted by hand.
int Measure(const wxString& text) {
  return static_cast<int>(text.length()) * 10;
}

// "…" in UTF-8.
const std::string E = "\xE2\x80\xA6";

struct SCase {
  const char* what;
  const char* text;
  int columns;  // the label's width in characters
  // The most lines allowed, not the number expected: a text that fits on one may be given two.
  int lines;
  std::string shown;
  // True only when characters were dropped; wrapping alone leaves it false.
  bool shortened;
};

TEST(TextFit, TextsFitTheirLabelWholeWrappedOrShortenedInTheMiddle) {
  // The expected texts follow from counting. At 43 columns the path case fills the label: 20 for
  // the words before the path, 5 for "/tmp/", 1 for the ellipsis and 17 for "/Program 003.tvxp".
  // At 40 columns "/tmp/" no longer fits, and what is left takes 39.
  const SCase cases[] = {
      {"fits on one line", "Ready to roll", 40, 2, "Ready to roll", false},
      {"exactly the width", "Ready to roll", 13, 1, "Ready to roll", false},
      {"empty", "", 10, 2, "", false},
      {"wraps at the last space that fits", "File My favourite kit sent to Bank 1.", 22, 2,
       "File My favourite kit\nsent to Bank 1.", false},
      {"a sent bank's long text, whole on two lines",
       "File My favourite kit for the Saturday night gig sent to Bank 1.", 34, 2,
       "File My favourite kit for the\nSaturday night gig sent to Bank 1.", false},
      {"too long for two lines: the middle goes, head and end stay",
       "There was a problem with the bank archive: the entry Program 055.tvxp names location 55, "
       "max is 49",
       20, 2, "There was a prob" + E + "ion\n55, max is 49", true},
      {"one line, no path", "Unable to connect to drum: Unknown error", 20, 1,
       "Unable to" + E + "nown error", true},
      {"a path keeps its file name: whole folders go, the fewest letters first",
       "Unable to open file /tmp/.bank_in_progress-0/Program 003.tvxp", 43, 1,
       "Unable to open file /tmp/" + E + "/Program 003.tvxp", true},
      {"every folder goes before the file name does",
       "Unable to open file /tmp/.bank_in_progress-0/Program 003.tvxp", 40, 1,
       "Unable to open file /" + E + "/Program 003.tvxp", true},
      {"a path keeps as many folders as fit",
       "Unable to open file /home/user/banks/live/Program 003.tvxp", 49, 1,
       "Unable to open file /home/" + E + "/live/Program 003.tvxp", true},
      {"a path may wrap after a slash",
       "Unable to read bank file /home/user/banks/live/My favourite kit.tvx_bank", 40, 2,
       "Unable to read bank file /home/user/\nbanks/live/My favourite kit.tvx_bank", false},
      {"the text after the path stays too",
       "Unable to read bank file /very/long/folder/name/here/b.tvx_bank: Permission denied", 40, 2,
       "Unable to read bank file /very/" + E + "/folder/\nname/here/b.tvx_bank: Permission denied",
       true},
      {"a file name alone, shortened in its middle", "My favourite kit for the gig.tvx_bank", 20, 1,
       "My favour" + E + "g.tvx_bank", true},
      {"line breaks of the text itself are spaces", "Get Bank failed:\nNo reply from drum", 40, 2,
       "Get Bank failed: No reply from drum", false},
      {"no room at all", "Ready to roll", 0, 1, E, true},
  };
  for (const SCase& c : cases) {
    // Every case fails on the same lines below, so the trace names the one at fault.
    SCOPED_TRACE(c.what);
    const STextFit fit = FitText(wxString::FromUTF8(c.text), c.columns * 10, c.lines, Measure);
    EXPECT_EQ(std::string(fit.shown.utf8_str()), c.shown);
    EXPECT_EQ(fit.shortened, c.shortened);
    // Whatever is shown fits: no line wider than the label, no more lines.
    if (c.columns > 0) {
      // The '\0' turns off wxSplit's default backslash escape, so each line break separates. The
      // case of width 0 is left out because its lone ellipsis still measures 10 pixels.
      for (const wxString& line : wxSplit(fit.shown, '\n', '\0')) {
        EXPECT_LE(Measure(line), c.columns * 10) << line;
      }
    }
    // Breaks plus one gives the lines, so an empty text counts as one.
    EXPECT_LE(fit.shown.Freq('\n') + 1, static_cast<size_t>(c.lines));
  }
}

TEST(TextFit, AShortenedTextKeepsAsMuchAsFits) {
  // One character more in the label is one more character of the text.
  const wxString text = "Unable to connect to drum: Unknown error";
  // The text has 40 characters: at 40 columns it would fit whole, so the widths end at 39.
  for (int columns = 2; columns < 40; ++columns) {
    const STextFit fit = FitText(text, columns * 10, 1, Measure);
    ASSERT_TRUE(fit.shortened) << columns;
    // Equality, not a limit: a column left unused fails too. The ellipsis takes one, so 20 columns
    // show 19 characters of the text.
    EXPECT_EQ(static_cast<int>(fit.shown.length()), columns) << fit.shown;
  }
}

}  // namespace
