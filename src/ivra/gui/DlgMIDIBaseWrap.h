#pragma once

#include "ivra/gui/DlgMIDIBase.h"

// The layer between the library's port dialog logic and this program's port
// dialog layout; it adds nothing of its own.
class CDlgMIDIBaseWrap : public Ivra::MIDI::CDlgMIDIBase {
protected:
  CDlgMIDIBaseWrap() = default;
};
