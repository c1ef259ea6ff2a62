#!/bin/sh
# A damaged port settings file names no port. Every command says so on
# standard error (the file, the line, what is wrong there); a command that
# would go to the link stops with status 1 unless the command line names
# the port, and `status` reports the link on the defaults and fails. A
# missing file is the built-in cartridge, without a word.
# Usage: cartctl_damaged_settings.sh CARTCTL
set -u
cartctl=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() { echo "FAILED: $1"; exit 1; }
mkdir -p "$folder/consolesuite"
conf=$folder/consolesuite/comms.conf
printf 'transport=tcp\nbaud=9600\n' >"$conf"
damage="$conf: line 2: expected a key transport, host, port, socket, timeout, min_rate, card0, card1 or history, found \"baud\""
told="cartctl: the port settings file is damaged: $damage"
refused="$told; name the port with --port (builtin, tcp:HOST:PORT or unix:PATH) or mend the file"

# Runs cartctl with the settings folder; RC, OUT (stdout) and ERR (stderr).
run() {
  XDG_CONFIG_HOME=$folder "$cartctl" "$@" >"$folder/out" 2>"$folder/err"
  rc=$?
  out=$(cat "$folder/out")
  err=$(cat "$folder/err")
}

run status
echo "$out"
[ $rc -eq 1 ] || fail "status: exited with $rc on a damaged file"
echo "$out" | grep -qxF "settings: damaged file, the defaults stand in for it: $damage" ||
  fail "status: damage not reported"
echo "$out" | grep -qx "port: built-in simulated cartridge" || fail "status: defaults not checked"
[ "$err" = "$refused" ] || fail "status: stderr is \"$err\""

# Every link command stops before the link, with the line on stderr and
# nothing on stdout or in an output file.
for command in "card list" "card list --json" "card put $conf" "card rm 0" "card dump $folder/card.mcr" \
  "sound list" "sound dump $folder/sound.sbd" "frame grab $folder/frame.png" "pocket clock" "pocket screen"; do
  # shellcheck disable=SC2086 # the words of the command
  run $command
  [ $rc -eq 1 ] || fail "$command: exited with $rc"
  [ "$err" = "$refused" ] || fail "$command: stderr is \"$err\""
  [ -z "$out" ] || fail "$command: printed \"$out\""
done
[ -z "$(ls "$folder" | grep -v -e '^consolesuite$' -e '^out$' -e '^err$')" ] || fail "a file was written"

# --timeout names no port.
run --timeout 500 card list
[ $rc -eq 1 ] && [ "$err" = "$refused" ] || fail "--timeout taken for a port ($rc, \"$err\")"

# A port on the command line is used; the damage is still told.
run --port builtin card list
[ $rc -eq 0 ] || fail "--port builtin: exited with $rc"
[ "$err" = "$told; using the port on the command line, built-in simulated cartridge" ] ||
  fail "--port builtin: stderr is \"$err\""
echo "$out" | grep -q "^0 saves" || fail "--port builtin: no listing"
run --card0 "$folder/slot0.mcr" card list
[ $rc -eq 0 ] && echo "$err" | grep -qxF "$told; using the port on the command line, built-in simulated cartridge" ||
  fail "--card0: $rc, \"$err\""
run status --port builtin
[ $rc -eq 0 ] || fail "status --port builtin: exited with $rc"

# A value the link cannot use names its line too.
printf 'transport=tcp\nport=0\n' >"$conf"
run card list
[ $rc -eq 1 ] && echo "$err" | grep -qF "damaged: $conf: line 2: the TCP port must be 1 to 65535;" ||
  fail "bad value: $rc, \"$err\""

# A good file brings no such line.
printf 'transport=builtin\n' >"$conf"
run status
[ $rc -eq 0 ] || fail "status: exited with $rc on a good file"
echo "$out" | grep -q "^settings:" && fail "a good file reported as damaged"
[ -z "$err" ] || fail "a good file: stderr is \"$err\""

# A missing file is the built-in cartridge, in silence.
rm "$conf"
run card list
[ $rc -eq 0 ] && [ -z "$err" ] && echo "$out" | grep -q "^0 saves" || fail "missing file: $rc, \"$err\""
exit 0
