// tamvex-cli: Get Bank, Send Bank and the handshake from the command line,
// for scripted backups and headless use.
#include "cli/CliApp.h"

wxIMPLEMENT_APP_CONSOLE(Cli::CCliApp);
