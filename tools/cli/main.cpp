// tamvex-cli: Get Bank, Send Bank and the handshake from the command line,
// for scripted backups and headless use.
#include <wx/app.h>

#include "cli/Arguments.h"
#include "cli/CliApp.h"

wxIMPLEMENT_APP_NO_MAIN(Cli::CCliApp);

int main(int argc, char** argv) {
  // The arguments are read from here, with the file names' encoding; the
  // toolkit gets the program's name alone, so that it neither drops nor
  // warns of an argument it cannot decode.
  Cli::KeepArguments(argc, argv);
  Cli::UseFileNameEncoding();
  int count = argc > 0 ? 1 : 0;
  return wxEntry(count, argv);
}
