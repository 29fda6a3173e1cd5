#pragma once

#include <functional>

#include <wx/string.h>

// How a text is made to fit a label of a given width and number of lines:
// wrapped at its spaces (and after the slashes of a path) as long as the
// lines suffice, and only then shortened in the middle, where an ellipsis
// stands for what was left out. In a text that holds a path, the folders go
// first and the file name stays: "Unable to open file /tmp/…/Program 003.tvxp".
// No toolkit window is needed: the caller measures.

// The width in pixels of text set on one line, as the label will draw it.
using TextMeasure = std::function<int(const wxString& text)>;

struct STextFit {
  // The lines to show, joined by '\n'.
  wxString shown;
  // Whether something was left out (the whole text then belongs in a tool
  // tip).
  bool shortened = false;
};

// width: the label's width in pixels; lines: how many lines it shows (1 or
// more). A text that fits comes back whole, wrapped where needed.
[[nodiscard]] STextFit FitText(const wxString& text, int width, int lines,
                               const TextMeasure& measure);

// The character that stands for what was left out.
inline constexpr wchar_t kEllipsis = L'\u2026';
