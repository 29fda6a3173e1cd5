# Services the tests need, started privately and stopped again. Sourced by
# scripts/test and scripts/screenshot.
#   tamvex_start_jack [N] N JACK servers (default 1; fewer when fewer
#                        names are free, at least one) with the dummy driver
#                        (256 frames at 48 kHz) under private server names;
#                        exports JACK_DEFAULT_SERVER (the first) and
#                        TAMVEX_TEST_JACK_SERVERS (all, by spaces)
#   tamvex_start_pipewire CONF [N]  N PipeWire daemons (default 1) with that
#                        configuration (a dummy driver, no session manager)
#                        in a private runtime folder, named pipewire-0 (the
#                        one pw-jack takes by default), pipewire-1, ...;
#                        exports TAMVEX_PIPEWIRE_RUNTIME, the XDG_RUNTIME_DIR
#                        for their clients (pw-jack), and
#                        TAMVEX_PIPEWIRE_SERVERS (their names, for
#                        PIPEWIRE_REMOTE)
#   tamvex_start_xvfb    an Xvfb display on a number Xvfb finds free itself;
#                        exports DISPLAY
#   tamvex_start_displays N  N more Xvfb displays; exports
#                        TAMVEX_TEST_DISPLAYS (their names, by spaces)
#   tamvex_resource_spec FILE TYPE:PREFIX:N ...  writes a ctest resource
#                        spec with N servers of each TYPE, ids PREFIX0 ...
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
# of the same name starts: so each server's name is one of eight, one that
# no running server has, and an entry left behind is taken back. Runs beside
# each other choose one at a time (a lock beside the registry), each until
# its own servers answer, so no two take the same name.
tamvex_start_jack() {
  _tamvex_tmpdir
  local want=${1:-1}
  local lock=/dev/shm/tamvex-test-jack.lock n name i pid started=()
  [ -d /dev/shm ] || lock=/tmp/tamvex-test-jack.lock
  exec 9>>"$lock"
  if ! flock -w 120 9; then
    exec 9>&-
    echo "JACK server did not start: $lock stayed locked" >&2
    return 1
  fi
  for n in 0 1 2 3 4 5 6 7; do
    [ "${#started[@]}" -lt "$want" ] || break
    name="tamvex-test-$n"
    # Another run's server: the next name.
    if jack_lsp -s "$name" >/dev/null 2>&1; then
      continue
    fi
    # Real-time scheduling where the system grants it, as on a desktop:
    # beside the other passes a server without it starts its periods late
    # and its clients' MIDI is lost in xruns. Unprivileged (CI in a
    # container) jackd says it cannot and runs without. (The server must not
    # hold the lock.)
    JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" -R -d dummy -r 48000 -p 256 \
      >"$_tamvex_tmp/jackd-$n.log" 2>&1 9>&- &
    pid=$!
    for i in $(seq 1 100); do
      if ! kill -0 "$pid" 2>/dev/null; then
        break
      fi
      if jack_lsp -s "$name" >/dev/null 2>&1; then
        started+=("$name")
        _tamvex_pids+=("$pid")
        break
      fi
      sleep 0.1
    done
    if [ "${started[-1]:-}" != "$name" ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      echo "JACK server '$name' did not start:" >&2
      cat "$_tamvex_tmp/jackd-$n.log" >&2
    fi
  done
  exec 9>&-
  if [ "${#started[@]}" = 0 ]; then
    echo "No JACK server started" >&2
    return 1
  fi
  export JACK_DEFAULT_SERVER="${started[0]}"
  export TAMVEX_TEST_JACK_SERVERS="${started[*]}"
  export JACK_NO_AUDIO_RESERVATION=1
  echo "JACK servers up: ${started[*]}"
}

tamvex_keep_logs() {
  [ -n "$_tamvex_tmp" ] || return 0
  mkdir -p "$1"
  cp "$_tamvex_tmp"/*.log "$1"/ 2>/dev/null || true
}

tamvex_start_pipewire() {
  _tamvex_tmpdir
  local conf=$1 want=${2:-1}
  local runtime="$_tamvex_tmp/pipewire" n name i names=()
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  for ((n = 0; n < want; n++)); do
    name="pipewire-$n"
    # The daemon's socket is named after its core.
    sed "s/^\( *core.name = \).*/\1$name/" "$conf" >"$_tamvex_tmp/$name.conf"
    # Nothing of the user's own PipeWire is seen or touched: a runtime
    # folder, and so a socket, of its own, and no D-Bus.
    XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
      pipewire -c "$_tamvex_tmp/$name.conf" >"$_tamvex_tmp/$name.log" 2>&1 &
    _tamvex_pids+=($!)
    names+=("$name")
  done
  for name in "${names[@]}"; do
    for i in $(seq 1 101); do
      if XDG_RUNTIME_DIR="$runtime" PIPEWIRE_REMOTE="$name" timeout 5 pw-jack jack_lsp >/dev/null 2>&1; then
        break
      fi
      if [ "$i" = 101 ]; then
        echo "PipeWire '$name' did not start:" >&2
        cat "$_tamvex_tmp/$name.log" >&2
        return 1
      fi
      sleep 0.1
    done
  done
  export TAMVEX_PIPEWIRE_RUNTIME="$runtime"
  export TAMVEX_PIPEWIRE_SERVERS="${names[*]}"
  echo "PipeWire is up in $runtime: ${names[*]}"
}

# Starts one Xvfb and sets _tamvex_display to its name. Xvfb picks the
# display number and says it once it accepts clients. A number picked here
# from the lock files could be taken by another build's Xvfb in the
# meantime, and its display answer in place of ours.
_tamvex_xvfb() {
  local n=${#_tamvex_pids[@]}
  local fifo="$_tamvex_tmp/display-$n"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$fifo" >"$_tamvex_tmp/xvfb-$n.log" 2>&1 &
  _tamvex_pids+=($!)
  local number=""
  read -r -t 30 number <"$fifo" || true
  if [ -n "$number" ] && xdpyinfo -display ":$number" >/dev/null 2>&1; then
    _tamvex_display=":$number"
    return 0
  fi
  echo "Xvfb did not start:" >&2
  cat "$_tamvex_tmp/xvfb-$n.log" >&2
  return 1
}

tamvex_start_xvfb() {
  _tamvex_tmpdir
  _tamvex_xvfb || return 1
  export DISPLAY=$_tamvex_display
  unset WAYLAND_DISPLAY
  echo "Xvfb is up on $DISPLAY"
}

tamvex_start_displays() {
  _tamvex_tmpdir
  local n displays=()
  for ((n = 0; n < $1; n++)); do
    _tamvex_xvfb || return 1
    displays+=("$_tamvex_display")
  done
  export TAMVEX_TEST_DISPLAYS="${displays[*]}"
  echo "Displays of their own for the tests: ${displays[*]}"
}

tamvex_resource_spec() {
  local file=$1 kind type prefix n i types=""
  shift
  for kind in "$@"; do
    IFS=: read -r type prefix n <<<"$kind"
    local entries=""
    for ((i = 0; i < n; i++)); do
      entries+="${entries:+, }{\"id\": \"$prefix$i\", \"slots\": 1}"
    done
    types+="${types:+, }\"$type\": [$entries]"
  done
  printf '{"version": {"major": 1, "minor": 0}, "local": [{%s}]}\n' "$types" >"$file"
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
