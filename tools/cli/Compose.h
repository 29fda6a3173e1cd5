#pragma once

#include <cstdio>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "cli/CliOptions.h"

namespace Cli {

// compose: a new bank file out of the programs at locations of other bank
// files. Each source must pass Send Bank's check; OUT is named and guarded
// as get-bank names and guards its FILE (the extension, --force), and every
// program in it carries bank (1 to 8) in its header. Nothing is written when
// anything fails. Work folders go into workFolderBase. A signal (stopSignal's
// number, asked between the steps; 0 while none came) before OUT takes its
// place ends it with 128 plus that number, with nothing written and nothing
// left of the work.
int Compose(const wxString& outFile, const std::vector<SComposeItem>& items, int bank, bool force,
            std::FILE* out, std::FILE* err, const wxString& workFolderBase = wxString(),
            const std::function<int()>& stopSignal = {});

}  // namespace Cli
