# Services the tests need, started privately and stopped again. Sourced by
# scripts/test and the screenshot script.
#   tamvex_start_jack   a JACK server with the dummy driver under a private
#                       server name; exports JACK_DEFAULT_SERVER
#   tamvex_start_xvfb   an Xvfb display on a free number; exports DISPLAY
#   tamvex_stop_services stops what was started here, nothing else

_tamvex_pids=()
_tamvex_tmp=""

_tamvex_tmpdir() {
  if [ -z "$_tamvex_tmp" ]; then
    _tamvex_tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamvex-services.XXXXXX")
  fi
}

tamvex_start_jack() {
  _tamvex_tmpdir
  local name="tamvex-test-$$"
  # No real-time scheduling: CI runs unprivileged in containers.
  JACK_NO_AUDIO_RESERVATION=1 jackd -n "$name" -r -d dummy -r 48000 -p 256 \
    >"$_tamvex_tmp/jackd.log" 2>&1 &
  _tamvex_pids+=($!)
  export JACK_DEFAULT_SERVER="$name"
  export JACK_NO_AUDIO_RESERVATION=1
  local i
  for i in $(seq 1 100); do
    if jack_lsp -s "$name" >/dev/null 2>&1; then
      echo "JACK server '$name' is up"
      return 0
    fi
    sleep 0.1
  done
  echo "JACK server did not start:" >&2
  cat "$_tamvex_tmp/jackd.log" >&2
  return 1
}

tamvex_start_xvfb() {
  _tamvex_tmpdir
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$_tamvex_tmp/xvfb.log" 2>&1 &
    _tamvex_pids+=($!)
    local i
    for i in $(seq 1 100); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        unset WAYLAND_DISPLAY
        echo "Xvfb is up on $DISPLAY"
        return 0
      fi
      sleep 0.1
    done
    kill "${_tamvex_pids[-1]}" 2>/dev/null || true
  done
  echo "Xvfb did not start:" >&2
  cat "$_tamvex_tmp/xvfb.log" >&2
  return 1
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
  [ -n "$_tamvex_tmp" ] && rm -rf "$_tamvex_tmp"
  _tamvex_tmp=""
}
