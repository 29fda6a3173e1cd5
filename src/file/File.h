#pragma once

#include <cstdint>

#include <wx/string.h>

namespace File {

// The metadata that travels with a program file: which bank and location the
// program came from, the drum's extra value and the content type. The caller
// owns it; the streams fill or read it.
class CFile {
public:
  // The bank code as the drum sent it (bank number OR 0x40).
  uint32_t bank = 0;
  // The location 0 to 49; a stored FF FF reads as -1.
  int32_t program = 0;
  // Kept in the header, interpreted by nobody.
  uint32_t reserved = 0xFFFFFFFF;
  // The fourth header byte of the drum's dump message, sent back with the program.
  uint32_t extra = 0;
  // Four-character type code, first character in the most significant byte.
  uint32_t type = 0;

  // The first (up to) 4 characters of ext, character i at bit 24 - 8i.
  [[nodiscard]] static unsigned Ext2Type(const wxString& ext);
  // Exactly the 4 bytes at p; zero bytes contribute nothing.
  [[nodiscard]] static unsigned Ext2Type(const char* p);
  // The bytes of type from the most significant down, up to the first zero.
  [[nodiscard]] static wxString Type2Ext(unsigned type);
};

}  // namespace File
