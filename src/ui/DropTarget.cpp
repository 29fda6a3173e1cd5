/*
 * Forwards a lone dropped file; true means handed on, even if the receiver ignores it.
 */
#include "ui/DropTarget.h"

CDropTarget::CDropTarget(IEngine& engine) : m_engine(engine) {}

bool CDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
  if (files.size() != 1) {
    return false;
  }
  m_engine.IEngine_OnDropBank(files[0]);
  return true;
}
