/*
 * Decodes an XPM picture from its strings: the header gives the sizes, the colour lines fill a map
 * from packed pixel characters to RGB, and each row is looked up in that map and written straight
 * into the image's bytes. What this strict decoder refuses goes to wxImage's own XPM constructor
 * instead.
 */
#include "ivra/gui/XPMImage.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace Ivra {

namespace {

// KeyOf packs one byte per character into 32 bits, so a fifth would push the first one out and let
// different codes share a key.
constexpr int kMaxCharsPerPixel = 4;

// The characters "ab" give 0x6162. The unsigned cast keeps a character above 0x7F from
// sign-extending over the bytes already packed.
uint32_t KeyOf(const char* chars, int count) {
  uint32_t key = 0;
  for (int i = 0; i < count; ++i) {
    key = (key << 8) | static_cast<unsigned char>(chars[i]);
  }
  return key;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// "#RRGGBB" to 0xRRGGBB; -1 for anything else.
long ParseColour(const char* text) {
  if (text[0] != '#' || std::strlen(text) != 7) {
    return -1;
  }
  long rgb = 0;
  for (int i = 1; i < 7; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) {
      return -1;
    }
    rgb = (rgb << 4) | digit;
  }
  return rgb;
}

// A colour no pixel of the picture uses, for the mask.
long FreeColour(const std::unordered_map<uint32_t, long>& colours) {
  // Ends after at most one step per map entry, plus one. "None" is stored as -2 and so never
  // equals a candidate.
  for (long candidate = 0xFE00FE;; --candidate) {
    bool used = false;
    for (const auto& entry : colours) {
      used = used || entry.second == candidate;
    }
    if (!used) {
      return candidate;
    }
  }
}

bool Decode(const char* const* xpm, wxImage* image) {
  int width = 0;
  int height = 0;
  int count = 0;
  int chars = 0;
  if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &count, &chars) != 4 || width <= 0 ||
      height <= 0 || count <= 0 || chars <= 0 || chars > kMaxCharsPerPixel) {
    return false;
  }
  std::unordered_map<uint32_t, long> colours;  // -2: None
  colours.reserve(static_cast<size_t>(count));
  bool transparent = false;
  for (int i = 0; i < count; ++i) {
    const char* line = xpm[1 + i];
    // The shortest valid line is the pixel code, " c " and one character of colour.
    if (static_cast<int>(std::strlen(line)) < chars + 4 ||
        std::strncmp(line + chars, " c ", 3) != 0) {
      return false;
    }
    const char* spec = line + chars + 3;
    long rgb = -1;
    if (std::strcmp(spec, "None") == 0) {
      rgb = -2;
      transparent = true;
    } else if ((rgb = ParseColour(spec)) < 0) {
      return false;
    }
    colours[KeyOf(line, chars)] = rgb;
  }
  // Chosen only once every colour line is read, since a later line could still define the
  // candidate.
  const long maskColour = transparent ? FreeColour(colours) : 0;
  image->Create(width, height, false);
  unsigned char* out = image->GetData();
  for (int y = 0; y < height; ++y) {
    const char* row = xpm[1 + count + y];
    // A longer row is accepted and its surplus characters are ignored.
    if (static_cast<int>(std::strlen(row)) < width * chars) {
      return false;
    }
    for (int x = 0; x < width; ++x) {
      const auto found = colours.find(KeyOf(row + x * chars, chars));
      if (found == colours.end()) {
        return false;
      }
      const long rgb = found->second == -2 ? maskColour : found->second;
      *out++ = static_cast<unsigned char>(rgb >> 16);
      *out++ = static_cast<unsigned char>(rgb >> 8);
      *out++ = static_cast<unsigned char>(rgb);
    }
  }
  if (transparent) {
    image->SetMaskColour(static_cast<unsigned char>(maskColour >> 16),
                         static_cast<unsigned char>(maskColour >> 8),
                         static_cast<unsigned char>(maskColour));
  }
  return true;
}

}  // namespace

wxImage XPMToImage(const char* const* xpm) {
  wxImage image;
  // A decode that fails midway may leave this image partly filled; it is dropped and a fresh one
  // is built below.
  if (xpm && xpm[0] && Decode(xpm, &image)) {
    return image;
  }
  return wxImage(xpm);
}

}  // namespace Ivra
