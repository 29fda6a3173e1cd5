#include "ui/TextFit.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The pieces a line may end after: a run of characters up to and including
// the spaces after it, or up to and including a slash inside a word.
std::vector<wxString> Pieces(const wxString& text) {
  std::vector<wxString> pieces;
  wxString piece;
  for (size_t i = 0; i < text.length(); ++i) {
    const wxUniChar c = text[i];
    piece += c;
    const bool nextIsSpace = i + 1 < text.length() && text[i + 1] == ' ';
    if ((c == ' ' && !nextIsSpace) || (c == '/' && !nextIsSpace)) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) {
    pieces.push_back(piece);
  }
  return pieces;
}

// The text in at most lines lines of width, greedily; nothing when a line
// would need to be broken inside a piece, or more lines are needed.
std::optional<wxString> Wrap(const wxString& text, int width, int lines,
                             const TextMeasure& measure) {
  std::vector<wxString> result;
  wxString line;
  for (const wxString& piece : Pieces(text)) {
    wxString longer = line + piece;
    if (measure(wxString(longer).Trim(true)) <= width) {
      line = longer;
      continue;
    }
    if (line.empty()) {
      return std::nullopt;
    }
    result.push_back(wxString(line).Trim(true));
    line = wxString(piece).Trim(false);
    if (measure(wxString(line).Trim(true)) > width) {
      return std::nullopt;
    }
  }
  if (!line.empty() || result.empty()) {
    result.push_back(wxString(line).Trim(true));
  }
  if (static_cast<int>(result.size()) > lines) {
    return std::nullopt;
  }
  wxString joined;
  for (size_t i = 0; i < result.size(); ++i) {
    joined += (i ? "\n" : "") + result[i];
  }
  return joined;
}

// The slashes of the first path in the text, up to the text's last slash:
// the folders between them may go while the file name after the last one
// stays. A path starts with a slash at the beginning of the text or of a
// word. Fewer than two: no folder to leave out.
std::vector<size_t> PathSlashes(const wxString& text) {
  std::vector<size_t> slashes;
  for (size_t i = 0; i < text.length(); ++i) {
    if (text[i] != '/') {
      continue;
    }
    const bool starts = i == 0 || text[i - 1] == ' ' || text[i - 1] == '"' || text[i - 1] == '(' ||
                        text[i - 1] == '\'';
    if (!slashes.empty() || starts) {
      slashes.push_back(i);
    }
  }
  return slashes;
}

// The fewest whole folders of the path left out, an ellipsis in their
// place, so that the text fits; of two cuts of the same length the one
// nearer the middle of the path. The cuts are tried shortest first, so the
// first that fits is the one.
std::optional<wxString> CutFolders(const wxString& text, const std::vector<size_t>& slashes,
                                   int width, int lines, const TextMeasure& measure) {
  struct SCut {
    size_t from;  // after a slash
    size_t to;    // at the next slash kept: "/tmp/…/Program 003.tvxp"
    size_t offCentre;
  };
  std::vector<SCut> cuts;
  const size_t middle = (slashes.front() + slashes.back()) / 2;
  for (size_t first = 0; first + 1 < slashes.size(); ++first) {
    for (size_t last = first + 1; last < slashes.size(); ++last) {
      const size_t from = slashes[first] + 1;
      const size_t to = slashes[last];
      const size_t centre = (from + to) / 2;
      cuts.push_back({from, to, centre > middle ? centre - middle : middle - centre});
    }
  }
  std::stable_sort(cuts.begin(), cuts.end(), [](const SCut& a, const SCut& b) {
    const size_t lengthA = a.to - a.from;
    const size_t lengthB = b.to - b.from;
    return lengthA != lengthB ? lengthA < lengthB : a.offCentre < b.offCentre;
  });
  for (const SCut& cut : cuts) {
    const wxString shorter = text.substr(0, cut.from) + wxString(kEllipsis) + text.substr(cut.to);
    if (std::optional<wxString> wrapped = Wrap(shorter, width, lines, measure)) {
      return wrapped;
    }
  }
  return std::nullopt;
}

// The text with count characters of [begin, end) left out around the span's
// middle, an ellipsis in their place.
wxString Cut(const wxString& text, size_t begin, size_t end, size_t count) {
  const size_t length = end - begin;
  const size_t from = begin + (length - count) / 2;
  return text.substr(0, from) + wxString(kEllipsis) + text.substr(from + count);
}

// The shortest cut inside [begin, end) that fits, if any does.
std::optional<wxString> CutToFit(const wxString& text, size_t begin, size_t end, int width,
                                 int lines, const TextMeasure& measure) {
  std::optional<wxString> best;
  size_t low = 1;
  size_t high = end - begin;
  // Fewer characters left out never fit worse than more, near enough for a
  // search; whatever is returned has been seen to fit.
  while (low <= high) {
    const size_t count = low + (high - low) / 2;
    if (std::optional<wxString> wrapped =
            Wrap(Cut(text, begin, end, count), width, lines, measure)) {
      best = wrapped;
      high = count - 1;
    } else {
      low = count + 1;
    }
  }
  return best;
}

}  // namespace

STextFit FitText(const wxString& text, int width, int lines, const TextMeasure& measure) {
  if (lines < 1) {
    lines = 1;
  }
  // A label shows no line breaks of its own text: they become spaces, and
  // the wrapping decides.
  wxString flat(text);
  flat.Replace("\r\n", " ");
  flat.Replace("\n", " ");
  flat.Replace("\t", " ");
  if (std::optional<wxString> whole = Wrap(flat, width, lines, measure)) {
    return {*whole, false};
  }
  const std::vector<size_t> slashes = PathSlashes(flat);
  if (slashes.size() >= 2) {
    if (std::optional<wxString> cut = CutFolders(flat, slashes, width, lines, measure)) {
      return {*cut, true};
    }
  }
  if (!flat.empty()) {
    if (std::optional<wxString> cut = CutToFit(flat, 0, flat.length(), width, lines, measure)) {
      return {*cut, true};
    }
  }
  return {wxString(kEllipsis), !flat.empty()};
}
