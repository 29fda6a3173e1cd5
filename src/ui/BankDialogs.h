#pragma once

#include "engine/IBankDialogs.h"

// The engine's bank dialogs: CDialogBankUpload and CDialogBankDownload on the
// application's top window, each built for one modal run.
class CBankDialogs final : public IBankDialogs {
public:
  bool RunBankUpload(const wxString& folder, int bank, SChoice* choice) override;
  bool RunBankDownload(const wxString& folder, int bank, const wxString& file,
                       SChoice* choice) override;
};
