/*
 * Packs a file type of up to four characters into one 32-bit number and unpacks it again.
 */
#include "file/File.h"

namespace File {

// Shorter names leave the low bytes zero, where Type2Ext stops: "mid" becomes 0x6D696400 and comes
// back as "mid".
unsigned CFile::Ext2Type(const wxString& ext) {
  unsigned type = 0;
  const size_t count = ext.length() < 4 ? ext.length() : 4;
  for (size_t i = 0; i < count; ++i) {
    const unsigned character = static_cast<unsigned>(ext[i].GetValue()) & 0xFF;
    type |= character << (24 - 8 * i);
  }
  return type;
}

unsigned CFile::Ext2Type(const char* p) {
  unsigned type = 0;
  for (unsigned i = 0; i < 4; ++i) {
    type |= static_cast<unsigned>(static_cast<unsigned char>(p[i])) << (24 - 8 * i);
  }
  return type;
}

wxString CFile::Type2Ext(unsigned type) {
  wxString ext;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned character = (type >> shift) & 0xFF;
    if (character == 0) {
      break;
    }
    ext += static_cast<wxUniChar>(character);
  }
  return ext;
}

}  // namespace File
