/*
 * Appends the bank extension to a file name that lacks it, keeping any other extension.
 */
#include "cli/BankFile.h"

#include <wx/filename.h>

namespace Cli {

wxString WithBankExtension(const wxString& file) {
  if (wxFileName(file).GetExt() == kBankExtension) {
    return file;
  }
  return file + "." + kBankExtension;
}

}  // namespace Cli
