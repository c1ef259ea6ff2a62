#!/bin/sh
# Starts cartsim on a free loopback TCP port and on a Unix socket in a fresh
# folder, runs `cartctl status` through both and checks what it reports,
# and what the other commands say when the link fails.
# Usage: cartctl_status_server.sh CARTSIM CARTCTL
set -u
cartsim=$1
cartctl=$2
. "$(dirname "$0")/../../cartsim/tests/cartsim_server.sh"

start --tcp 127.0.0.1:0
for port_text in "unix:$socket" "tcp:127.0.0.1:$port"; do
  out=$("$cartctl" status --port "$port_text")
  rc=$?
  echo "$out"
  [ $rc -eq 0 ] || fail "cartctl exited with $rc through $port_text"
  echo "$out" | grep -q "^firmware: version 0.40 (0x0040)$" || fail "version through $port_text"
  if ! echo "$out" | grep -q "^card service: not available"; then
    echo "$out" | grep -q "^slot 0: card present (status 0x0003), PocketStation: no$" || fail "slot 0 through $port_text"
    echo "$out" | grep -q "^slot 1: card present (status 0x0003), PocketStation: yes$" || fail "slot 1 through $port_text"
  fi
done
stop

# Faults show as what they are.
start --tcp 127.0.0.1:0 --version 34 --no-card0
out=$("$cartctl" status --port "unix:$socket")
echo "$out"
echo "$out" | grep -q "too old" || fail "old version"
echo "$out" | grep -q "^card service: not available" || echo "$out" | grep -q "^slot 0: no card" || fail "empty slot"
stop
start --tcp 127.0.0.1:0 --no-answer
"$cartctl" status --port "unix:$socket" --timeout 200 >"$folder/out" && fail "no answer reported as success"
cat "$folder/out"
grep -q "^firmware: no answer" "$folder/out" || fail "no answer"
# A failure's reason, once: "...: no answer within the time-out".
"$cartctl" sound list --port "unix:$socket" --timeout 200 2>"$folder/err" && fail "sound list: no answer reported as success"
cat "$folder/err"
[ "$(grep -o "within the time-out" "$folder/err" | wc -l)" -eq 1 ] || fail "sound list: the reason not told once"
stop
start --drop-after 100
for command in "card dump $folder/card.mcr" "sound list" "frame grab $folder/frame.png"; do
  # shellcheck disable=SC2086 # the words of the command
  "$cartctl" --port "unix:$socket" $command 2>"$folder/err" && fail "$command: a broken connection reported as success"
  cat "$folder/err"
  [ "$(grep -o "broke" "$folder/err" | wc -l)" -eq 1 ] || fail "$command: the reason not told once"
done
stop

# The connection lost after 1, 2, 3, ... bytes: a report cut short at any
# step (a slot's PocketStation query included) is a failure status; only
# the first whole report is a success.
lost_query=
n=1
while :; do
  start --drop-after $n
  "$cartctl" status --port "unix:$socket" --timeout 200 >"$folder/out"
  rc=$?
  stop
  if tail -n 1 "$folder/out" | grep -Eq "^slot 1: .*, PocketStation: (yes|no)$"; then
    [ $rc -eq 0 ] || { cat "$folder/out"; fail "a whole report after $n bytes ends with status $rc"; }
    break
  fi
  [ $rc -eq 1 ] || { cat "$folder/out"; fail "a report cut short after $n bytes ends with status $rc"; }
  grep -Eq "^slot [01]: card present .*, PocketStation: " "$folder/out" &&
    ! grep -Eq "PocketStation: (yes|no|query failed)" "$folder/out" && lost_query=$n
  n=$((n + 1))
  [ $n -le 200 ] || fail "no whole report within 200 bytes"
done
[ -n "$lost_query" ] || fail "no run lost a PocketStation query"

# Nobody listening: said so, and a failure status.
"$cartctl" status --port "unix:$socket" >"$folder/out" && fail "closed port reported as success"
cat "$folder/out"
grep -q "^link: cannot open the port: cannot connect to $socket" "$folder/out" || fail "closed port"
exit 0
