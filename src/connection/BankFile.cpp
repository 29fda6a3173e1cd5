#include "connection/BankFile.h"

#include <wx/filename.h>

namespace Connection {

wxString WithBankExtension(const wxString& file) {
  if (wxFileName(file).GetExt() == kBankExtension) {
    return file;
  }
  return file + "." + kBankExtension;
}

}  // namespace Connection
