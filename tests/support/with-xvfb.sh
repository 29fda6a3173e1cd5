#!/usr/bin/env bash
# Runs a program on an Xvfb display of its own, started for it and stopped
# after it (the display the program's guest has none): PROGRAM [ARG]...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/services.sh"
tamvex_trap_exit true
tamvex_start_xvfb || exit 1
"$@"
