#!/usr/bin/env bash
# Runs a test program inside scripts/alsa-vm's guest, which has a real ALSA
# sequencer: BUILD TIMEOUT PROGRAM [ARG]...
# Exits 77 (skipped) where the guest cannot be made, unless services are
# required (TAMVEX_TEST_REQUIRE_SERVICES=1): then that fails the test.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
vm="$here/../../scripts/alsa-vm"
build=$1 timeout=$2
shift 2
if ! why=$("$vm" --check --build "$build" 2>&1); then
  echo "$why"
  if [ "${TAMVEX_TEST_REQUIRE_SERVICES:-}" = 1 ]; then
    echo "run-in-guest: no ALSA guest, and services are required"
    exit 1
  fi
  exit 77
fi
# The guest's own limit for the test program itself.
exec "$vm" --build "$build" --timeout "$timeout" -- "$@"
