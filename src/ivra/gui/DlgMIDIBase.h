#pragma once

#include <wx/dialog.h>

#include "ivra/midi/StreamSpec.h"

class wxListBox;

namespace Ivra {
namespace MIDI {

// What the port dialog does apart from its layout: it fills the lists with
// the devices present now and edits a copy of the chosen pair, which the
// lists' validators read and write.
class CDlgMIDIBase : public wxDialog {
public:
  enum EDirection {
    kDirectionIn = 0,
    kDirectionOut = 1,
  };
  // Which name of the edited port pair a list's validator is bound to.
  enum EVaildatorType {
    kValidatorOut = 0,
    kValidatorIn = 1,
  };

  void Select(const CStreamSpec& spec);
  void GetSelected(CStreamSpec* spec) const;
  // "<Disabled>" first, then every input or output in the service's order;
  // a device whose name cannot be read is listed as "Undefined".
  void Populate(wxListBox* list, EDirection direction);
  void SetValidator(EVaildatorType type, wxListBox* list);
  // The window's own, for the dialog itself, stays in reach.
  using wxDialog::SetValidator;

  // As the toolkit does it, stopping at the first list whose name is not
  // there, but without the toolkit's warning box: a stored device that is
  // gone, or nothing stored yet, is what the user sees as no selection.
  bool TransferDataToWindow() override;

protected:
  CDlgMIDIBase() = default;

private:
  CStreamSpec m_spec;
};

}  // namespace MIDI
}  // namespace Ivra
