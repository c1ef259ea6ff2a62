#!/bin/sh
# Starts cartsim with a PocketStation state file, rewrites the serial number
# and dumps the kernel ROM with cartctl over loopback TCP, then starts cartsim
# again from the same state file: the new serial number must still be there.
# Usage: cartctl_pocket_server.sh CARTSIM CARTCTL
set -u
cartsim=$1
cartctl=$2
folder=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT

start() {
  "$cartsim" --tcp 127.0.0.1:0 --memory-only --pocket-state "$folder/pk.state" >"$folder/server.log" 2>&1 &
  server=$!
  i=0
  while ! grep -q "listening on 127" "$folder/server.log" && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
  port=$(sed -n 's/^cartsim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$folder/server.log")
  [ -n "$port" ] || { cat "$folder/server.log"; exit 1; }
}
stop() { kill $server; wait $server 2>/dev/null; server=; rm -f "$folder/server.log"; }
fail() { echo "FAILED: $1"; exit 1; }

start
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

start
out=$("$cartctl" pocket serial --slot 1 --port "tcp:127.0.0.1:$port") || fail "query after restart"
[ "$out" = "serial: 1234567" ] || fail "serial after restart: $out"
stop
exit 0
