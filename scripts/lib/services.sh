# Services the tests need, started privately and stopped again. Sourced by
# scripts/test and scripts/screenshot.
#   tamvex_start_jack    a JACK server with the dummy driver (256 frames at
#                        48 kHz) under a private server name; exports
#                        JACK_DEFAULT_SERVER
#   tamvex_start_pipewire CONF  a PipeWire daemon with that configuration
#                        (a dummy driver, no session manager) in a private
#                        runtime folder; exports TAMVEX_PIPEWIRE_RUNTIME, the
#                        XDG_RUNTIME_DIR for its clients (pw-jack)
#   tamvex_start_xvfb    an Xvfb display on a number Xvfb finds free itself;
#                        exports DISPLAY
#   tamvex_private_tmpdir exports TMPDIR as a folder that goes with the
#                        services, with whatever was left in it
#   tamvex_keep_logs DIR copies the services' own logs so far into DIR
#   tamvex_stop_services stops what was started here, nothing else; safe to
#                        call more than once and from an exit trap
#   tamvex_trap_exit CMD runs CMD, then tamvex_stop_services, whenever the
#                        script ends: done, failed, or stopped by Ctrl-C,
#                        SIGTERM or SIGHUP; keeps the script's exit status

_tamvex_pids=()
_tamvex_tmp=""
_tamvex_on_exit=""

_tamvex_tmpdir() {
  if [ -z "$_tamvex_tmp" ]; then
    _tamvex_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamvex-services.XXXXXX")
  fi
}

# jackd 1.9 keeps at most eight servers in its registry (/dev/shm), and
# frees the entry of a server that died without stopping only when a server
# of the same name starts: so the server's name is one of eight, the first
# that no running server has, and an entry left behind is taken back. Runs
# beside each other choose one at a time (a lock beside the registry), each
# until its own server answers, so no two take the same name.
tamvex_start_jack() {
  _tamvex_tmpdir
  local lock=/dev/shm/tamvex-test-jack.lock n name i pid started=""
  [ -d /dev/shm ] || lock=/tmp/tamvex-test-jack.lock
  exec 9>>"$lock"
  if ! flock -w 120 9; then
    exec 9>&-
    echo "JACK server did not start: $lock stayed locked" >&2
    return 1
  fi
  for n in 0 1 2 3 4 5 6 7; do
    name="tamvex-test-$n"
    # Another run's server: the next name.
    if jack_lsp -s "$name" >/dev/null 2>&1; then
      continue
    fi
    # No real-time scheduling: CI runs unprivileged in containers. (The
    # server must not hold the lock.)
    JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" -r -d dummy -r 48000 -p 256 \
      >"$_tamvex_tmp/jackd.log" 2>&1 9>&- &
    pid=$!
    for i in $(seq 1 100); do
      if ! kill -0 "$pid" 2>/dev/null; then
        break
      fi
      if jack_lsp -s "$name" >/dev/null 2>&1; then
        started=$name
        break
      fi
      sleep 0.1
    done
    if [ -n "$started" ]; then
      _tamvex_pids+=("$pid")
      break
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  exec 9>&-
  if [ -z "$started" ]; then
    echo "JACK server did not start:" >&2
    cat "$_tamvex_tmp/jackd.log" >&2
    return 1
  fi
  export JACK_DEFAULT_SERVER="$started"
  export JACK_NO_AUDIO_RESERVATION=1
  echo "JACK server '$started' is up"
}

tamvex_keep_logs() {
  [ -n "$_tamvex_tmp" ] || return 0
  mkdir -p "$1"
  cp "$_tamvex_tmp"/*.log "$1"/ 2>/dev/null || true
}

tamvex_start_pipewire() {
  _tamvex_tmpdir
  local conf=$1
  local runtime="$_tamvex_tmp/pipewire"
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  # Nothing of the user's own PipeWire is seen or touched: a runtime
  # folder, and so a socket, of its own, and no D-Bus.
  XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
    pipewire -c "$conf" >"$_tamvex_tmp/pipewire.log" 2>&1 &
  _tamvex_pids+=($!)
  local i
  for i in $(seq 1 100); do
    if XDG_RUNTIME_DIR="$runtime" timeout 5 pw-jack jack_lsp >/dev/null 2>&1; then
      export TAMVEX_PIPEWIRE_RUNTIME="$runtime"
      echo "PipeWire is up in $runtime"
      return 0
    fi
    kill -0 "${_tamvex_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "PipeWire did not start:" >&2
  cat "$_tamvex_tmp/pipewire.log" >&2
  return 1
}

tamvex_start_xvfb() {
  _tamvex_tmpdir
  # Xvfb picks the display number and says it once it accepts clients. A
  # number picked here from the lock files could be taken by another build's
  # Xvfb in the meantime, and its display answer in place of ours.
  local fifo="$_tamvex_tmp/display"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$fifo" >"$_tamvex_tmp/xvfb.log" 2>&1 &
  _tamvex_pids+=($!)
  local number=""
  read -r -t 30 number <"$fifo" || true
  if [ -n "$number" ] && xdpyinfo -display ":$number" >/dev/null 2>&1; then
    export DISPLAY=":$number"
    unset WAYLAND_DISPLAY
    echo "Xvfb is up on $DISPLAY"
    return 0
  fi
  echo "Xvfb did not start:" >&2
  cat "$_tamvex_tmp/xvfb.log" >&2
  return 1
}

tamvex_private_tmpdir() {
  _tamvex_tmpdir
  export TMPDIR="$_tamvex_tmp/tmp"
  mkdir -p "$TMPDIR"
  # Shared like the system's own temporary folder: tests that run a part as
  # another user (permission cases) reach their folders through it.
  chmod 0711 "$_tamvex_tmp"
  chmod 1777 "$TMPDIR"
}

tamvex_stop_services() {
  local pid
  for pid in "${_tamvex_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${_tamvex_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  _tamvex_pids=()
  if [ -n "$_tamvex_tmp" ]; then
    rm -rf "$_tamvex_tmp"
  fi
  _tamvex_tmp=""
}

_tamvex_exit() {
  local status=$?
  # Whatever fails from here on, everything is stopped.
  set +e
  trap - EXIT INT TERM HUP
  if [ -n "$_tamvex_on_exit" ]; then
    eval "$_tamvex_on_exit"
  fi
  tamvex_stop_services
  exit "$status"
}

tamvex_trap_exit() {
  _tamvex_on_exit=${1:-}
  trap _tamvex_exit EXIT
  # A signal must still run the exit trap, or the servers would outlive us.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}
