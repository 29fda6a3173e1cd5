#!/usr/bin/env bash
# The bash completion of tamvex-cli, loaded as bash-completion loads it, asked
# for the completions of a command line as readline would ask, with a stub
# tamvex-cli on PATH that lists ports whose names hold spaces, colons, a
# backslash and a control character, as `ports --json` lists them.
#   completion_test.sh COMPLETION_FILE
set -u
completion=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tamvex-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/files/banks"
cat >"$work/bin/tamvex-cli" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >>"$work/ports-calls"
cat <<'JSON'
{
  "inputs": [
    "Tamvex Emulator",
    "tamvex-drum:out",
    "USB MIDI 1",
    "Back\\\\slash \\"in\\"",
    "Bell\\u0007"
  ],
  "midiApi": "jack",
  "outputs": [
    "Tamvex Emulator",
    "tamvex-drum:in",
    "USB MIDI 1"
  ]
}
JSON
STUB
chmod +x "$work/bin/tamvex-cli"
touch "$work/files/a.tvx_bank" "$work/files/notes.txt"
PATH=$work/bin:$PATH

# bash-completion expects an interactive shell's settings.
source /usr/share/bash-completion/bash_completion || exit 1
source "$completion" || exit 1

# Splits LINE into COMP_WORDS as readline does: at blanks outside quotes and
# escapes, and at ':' and '=', which become words of their own.
split_line() {
  local line=$1 word="" quote="" c i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $quote ]]; then
      word+=$c
      [[ $c == "$quote" ]] && quote=""
    elif [[ $c == \\ ]]; then
      word+=$c${line:i+1:1}
      ((i++))
    elif [[ $c == [\"\'] ]]; then
      word+=$c
      quote=$c
    elif [[ $c == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $c == [:=] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("$c")
      word=""
    else
      word+=$c
    fi
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

failures=0
# check NAME LINE EXPECTED...: the completions of LINE (the cursor at its end)
# are EXPECTED, in any order.
check() {
  local name=$1 line=$2
  shift 2
  COMP_LINE=$line
  COMP_POINT=${#line}
  split_line "$line"
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  (cd "$work/files" && _tamvex_cli tamvex-cli "$cur" "$prev"; declare -p COMPREPLY) \
    >"$work/reply" 2>"$work/errors"
  local got expected
  got=$(source "$work/reply" 2>/dev/null; printf '%s\n' "${COMPREPLY[@]}" | sort)
  expected=$(printf '%s\n' "$@" | sort)
  [ $# -eq 0 ] && expected=""
  if [[ $got != "$expected" || -s $work/errors ]]; then
    echo "FAIL: $name"
    echo "  line:     [$line]"
    echo "  expected: [${expected//$'\n'/] [}]"
    echo "  got:      [${got//$'\n'/] [}]"
    sed 's/^/  stderr: /' "$work/errors"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "commands" "tamvex-cli " ports test get-bank send-bank get-program send-program inspect \
  backup restore compose label library
check "command by its start" "tamvex-cli get" get-bank get-program
check "options before the command" "tamvex-cli --e" --emulator
check "options of get-bank" "tamvex-cli get-bank --" \
  --in --out --emulator --bank --force --midi-api --quiet --json --help --version
check "send-bank takes no --force" "tamvex-cli send-bank --f"
check "options of send-bank" "tamvex-cli send-bank --" \
  --in --out --emulator --bank --backup --backup-dir --midi-api --quiet --json --help --version
check "options of backup" "tamvex-cli backup --" \
  --in --out --emulator --force --midi-api --quiet --json --help --version
check "options of restore" "tamvex-cli restore --" \
  --in --out --emulator --no-backup --midi-api --quiet --json --help --version
check "options of get-program" "tamvex-cli get-program --" \
  --in --out --emulator --bank --location --force --midi-api --quiet --json --help --version
check "options of send-program" "tamvex-cli send-program --" \
  --in --out --emulator --bank --location --backup-dir --no-backup --midi-api --quiet --json --help --version
check "locations 1 to 50" "tamvex-cli get-program --location 4" 4 40 41 42 43 44 45 46 47 48 49
check "location in --location=L form" "tamvex-cli send-program --location=5" 5 50
check "any file for get-program" "tamvex-cli get-program --bank 1 --location 2 " \
  a.tvx_bank banks notes.txt
check "a bank file for send-program" "tamvex-cli send-program --location 2 --bank 1 " \
  a.tvx_bank banks
check "a folder for send-program's --backup-dir" "tamvex-cli send-program --backup-dir " banks
check "a folder for backup" "tamvex-cli backup " banks
check "a folder for restore" "tamvex-cli --emulator restore b" banks
check "a folder for --backup-dir" "tamvex-cli send-bank --backup-dir " banks
check "FILE after --backup-dir DIR" "tamvex-cli send-bank --backup-dir banks --bank 1 a" a.tvx_bank
check "inspect takes no ports" "tamvex-cli inspect --" --midi-api --quiet --json --help --version
check "an option given is not offered again" "tamvex-cli get-bank --bank 2 --b"
check "--emulator excludes --in and --out" "tamvex-cli --emulator test --" \
  --midi-api --quiet --json --help --version
check "--in excludes --emulator" "tamvex-cli test --in x --e"
check "banks 1 to 8" "tamvex-cli get-bank --bank " 1 2 3 4 5 6 7 8
check "bank in --bank=N form" "tamvex-cli get-bank --bank=" 1 2 3 4 5 6 7 8
check "MIDI services" "tamvex-cli --midi-api " alsa jack builtin auto
check "input names, spaces escaped" "tamvex-cli test --in " \
  'Tamvex\ Emulator' tamvex-drum:out 'USB\ MIDI\ 1' 'Back\\slash\ \"in\"' "\$'Bell\\a'"
check "a name with a backslash and quotes, as it is" "tamvex-cli test --in Back" \
  'Back\\slash\ \"in\"'
check "a name with a control character" "tamvex-cli test --in Bel" "\$'Bell\\a'"
check "short options are options, not the command" "tamvex-cli -q get" get-bank get-program
check "the common options once" "tamvex-cli --quiet ports --" --midi-api --json --help --version
check "output names only for --out" "tamvex-cli test --out tamvex" tamvex-drum:in
check "a name past an escaped space" 'tamvex-cli test --in Tamvex\ E' 'Tamvex\ Emulator'
check "inside an open quote, the name as it stands" 'tamvex-cli test --in "USB' 'USB MIDI 1'
check "after a colon, what follows it" "tamvex-cli test --in tamvex-drum:o" out
check "port in --out=NAME form" "tamvex-cli test --out=Tam" 'Tamvex\ Emulator'
check "bank files for inspect" "tamvex-cli inspect " a.tvx_bank banks
check "any file for get-bank" "tamvex-cli get-bank --bank 1 " a.tvx_bank banks notes.txt
check "one FILE only" "tamvex-cli inspect a.tvx_bank "
check "options of compose" "tamvex-cli compose --" --bank --force --midi-api --quiet --help --version
check "compose takes no ports" "tamvex-cli compose --e"
check "any file for compose's OUT" "tamvex-cli compose " a.tvx_bank banks notes.txt
check "bank files for each SRC of compose" "tamvex-cli compose new a.tvx_bank:1 " a.tvx_bank banks
check "banks for compose's --bank" "tamvex-cli compose --bank " 1 2 3 4 5 6 7 8
check "a bank file for label" "tamvex-cli label " a.tvx_bank banks
check "no file for label's TEXT" "tamvex-cli label a.tvx_bank:3 "
check "library's actions" "tamvex-cli library " import list show export tag forget
check "bank files and folders for import" "tamvex-cli library import a.tvx_bank " a.tvx_bank banks
check "options of library list" "tamvex-cli library list --" \
  --search --tag --midi-api --quiet --json --help --version
check "no file for export's FINGERPRINT" "tamvex-cli library export "
check "any file for export's FILE" "tamvex-cli library export 1a2b3c4d " a.tvx_bank banks notes.txt
check "label takes no options of its own" "tamvex-cli label --" --midi-api --quiet --help --version

# The MIDI service on the line is the one asked for its ports; a value that
# is not a service is not handed on.
: >"$work/ports-calls"
check "ports of the service given" "tamvex-cli --midi-api jack test --in tamvex-drum:"  out
check "ports with an unknown service" 'tamvex-cli --midi-api=$(touch) test --out U' 'USB\ MIDI\ 1'
calls=$(cat "$work/ports-calls")
if [[ $calls != $'--midi-api jack ports --json\nports --json' ]]; then
  echo "FAIL: tamvex-cli was asked: [${calls//$'\n'/] [}]"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
