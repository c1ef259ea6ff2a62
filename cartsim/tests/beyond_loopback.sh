#!/bin/sh
# cartsim --tcp on an address other computers reach: refused (status 1,
# saying which option allows it) without --listen-beyond-loopback; with it,
# served, and a warning on stderr says who can reach the cards.
# Usage: beyond_loopback.sh CARTSIM
set -u
cartsim=$1
folder=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT
fail() { echo "FAILED: $1"; exit 1; }

# Bounded: a cartsim that listens here would serve until killed.
timeout 10 "$cartsim" --memory-only --tcp 0.0.0.0:0 >"$folder/out" 2>"$folder/err"
rc=$?
cat "$folder/err"
[ $rc -eq 1 ] || fail "status $rc without --listen-beyond-loopback"
grep -qF -- "--listen-beyond-loopback" "$folder/err" || fail "the refusal names no option"
grep -q "listening" "$folder/out" && fail "it listened all the same"

"$cartsim" --memory-only --tcp 0.0.0.0:0 --listen-beyond-loopback >"$folder/out" 2>"$folder/err" &
server=$!
i=0
while ! grep -q "listening on" "$folder/out" && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
cat "$folder/out" "$folder/err"
grep -q "^cartsim: listening on 0\.0\.0\.0:[0-9]*$" "$folder/out" || fail "not listening"
grep -q "^cartsim: warning: listening on 0\.0\.0\.0:[0-9]*, reachable from other computers" "$folder/err" ||
  fail "no warning"
grep -qF "anyone who reaches this port can read and write the cards" "$folder/err" || fail "the warning says no exposure"
exit 0
