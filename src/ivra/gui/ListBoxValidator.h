#pragma once

#include <wx/string.h>
#include <wx/validate.h>

namespace Ivra {
namespace MIDI {

// Moves one port name between the port pair being edited and a list box of port
// names: the stored name becomes the list's selection when the dialog opens,
// and the selection becomes the name when the user confirms.
class CListBoxValidator : public wxValidator {
public:
  explicit CListBoxValidator(wxString& target);
  CListBoxValidator(const CListBoxValidator& other);

  wxObject* Clone() const override;
  bool Validate(wxWindow* parent) override;
  // Selects the entry that equals the name, ignoring case; false, with no
  // selection, when there is none.
  bool TransferToWindow() override;
  // The selected entry's text; false, with the name emptied, when nothing is
  // selected.
  bool TransferFromWindow() override;

private:
  wxString& m_target;
};

}  // namespace MIDI
}  // namespace Ivra
