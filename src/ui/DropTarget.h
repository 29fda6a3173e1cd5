#pragma once

#include <wx/dnd.h>

#include "ui/IEngine.h"

// Accepts a drop of exactly one file on the window it belongs to and hands
// the file on; a drop of several files is refused. The file's type is not
// looked at: the transfer checks the contents.
class CDropTarget : public wxFileDropTarget {
public:
  explicit CDropTarget(IEngine& engine);

  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
  IEngine& m_engine;
};
