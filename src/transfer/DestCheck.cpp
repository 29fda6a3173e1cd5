#include "transfer/DestCheck.h"

CDestCheck::CDestCheck() : m_error("Success") {
  m_slots.fill(-1);
}

bool CDestCheck::AddDest(unsigned dest) {
  if (dest >= kPrograms) {
    // A location read from a file as -1 arrives here as a large unsigned
    // value; the text shows it as the file holds it.
    m_error = wxString::Format("Program meta data is invalid (entry %d >= %d)",
                               static_cast<int>(dest), static_cast<int>(kPrograms));
    return false;
  }
  if (m_slots[dest] != -1) {
    m_error = wxString::Format("Several programs want program destination %d",
                               static_cast<int>(dest + 1));
    return false;
  }
  m_slots[dest] = static_cast<int32_t>(dest);
  return true;
}

wxString CDestCheck::GetErrorString() const {
  return m_error;
}
