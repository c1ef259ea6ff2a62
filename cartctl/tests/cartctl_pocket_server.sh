#!/bin/sh
# Starts cartsim with a PocketStation state file, rewrites the serial number
# and dumps the kernel ROM with cartctl over loopback TCP, then starts cartsim
# again from the same state file: the new serial number must still be there.
# Usage: cartctl_pocket_server.sh CARTSIM CARTCTL
set -u
cartsim=$1
cartctl=$2
. "$(dirname "$0")/../../cartsim/tests/cartsim_server.sh"
# The PocketStation's state lives on from one server to the next.
pocket_start() { start --tcp 127.0.0.1:0 --memory-only --pocket-state "$folder/pk.state"; }

pocket_start
out=$("$cartctl" pocket serial --slot 1 --port "tcp:127.0.0.1:$port") || fail "query"
[ "$out" = "serial: 2345678" ] || fail "first serial: $out"
out=$("$cartctl" pocket serial 1234567 --slot 1 --port "tcp:127.0.0.1:$port") || fail "rewrite"
[ "$out" = "serial: 1234567" ] || fail "rewritten serial: $out"
"$cartctl" pocket serial 12a --slot 1 --port "tcp:127.0.0.1:$port" 2>"$folder/err" && fail "a serial that is no number was taken"
grep -q 'expected a number from 0 to 16777215, found "12a"' "$folder/err" || fail "refusal message"
"$cartctl" pocket rom "$folder/kernel.rom" --slot 1 --port "tcp:127.0.0.1:$port" || fail "kernel ROM"
[ "$(wc -c <"$folder/kernel.rom")" -eq 16384 ] || fail "kernel ROM size"
"$cartctl" pocket serial --slot 0 --port "tcp:127.0.0.1:$port" 2>"$folder/err" && fail "plain card taken for a PocketStation"
grep -q "expected a PocketStation" "$folder/err" || fail "plain card message"
stop
[ "$(wc -c <"$folder/pk.state")" -eq 16 ] || fail "state file"

pocket_start
out=$("$cartctl" pocket serial --slot 1 --port "tcp:127.0.0.1:$port") || fail "query after restart"
[ "$out" = "serial: 1234567" ] || fail "serial after restart: $out"
stop
exit 0
