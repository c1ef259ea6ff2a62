#!/bin/sh
# A damaged port settings file: `cartctl status` says where and why, and
# checks the link on the defaults (the built-in cartridge) all the same.
# Usage: cartctl_damaged_settings.sh CARTCTL
set -u
cartctl=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
fail() { echo "FAILED: $1"; exit 1; }
mkdir -p "$folder/consolesuite"
conf=$folder/consolesuite/comms.conf
printf 'transport=tcp\nbaud=9600\n' >"$conf"

out=$(XDG_CONFIG_HOME=$folder "$cartctl" status)
rc=$?
echo "$out"
[ $rc -eq 0 ] || fail "the defaults work, yet cartctl exited with $rc"
echo "$out" | grep -qxF "settings: damaged file, the defaults stand in for it: $conf: line 2: expected a key transport, host, port, socket, timeout, min_rate, card0 or card1, found \"baud\"" ||
  fail "damage not reported"
echo "$out" | grep -qx "port: built-in simulated cartridge" || fail "defaults not used"

# A good file brings no such line.
printf 'transport=builtin\n' >"$conf"
out=$(XDG_CONFIG_HOME=$folder "$cartctl" status)
echo "$out" | grep -q "^settings:" && fail "a good file reported as damaged"
exit 0
