#pragma once

#include <array>
#include <cstdint>

#include <wx/string.h>

// Checks, before anything is sent, that the program files of a bank archive
// want valid and distinct locations.
class CDestCheck {
public:
  static constexpr unsigned kPrograms = 50;

  CDestCheck();

  // Claims the location; false (and the error text set) when it lies outside
  // the bank or another program claimed it already.
  [[nodiscard]] bool AddDest(unsigned dest);
  [[nodiscard]] wxString GetErrorString() const;

private:
  std::array<int32_t, kPrograms> m_slots;
  wxString m_error;
};
