#!/bin/sh
# Starts cartsim on a Unix socket in a fresh folder, runs `cartctl status`
# against it and checks what it reports. Usage: cartctl_status_server.sh CARTSIM CARTCTL
set -u
cartsim=$1
cartctl=$2
folder=$(mktemp -d)
socket=$folder/cartsim.sock
"$cartsim" --unix-only "$socket" >"$folder/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$folder"' EXIT
i=0
while [ ! -S "$socket" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
out=$("$cartctl" status --port "unix:$socket")
rc=$?
echo "$out"
[ $rc -eq 0 ] || { echo "cartctl exited with $rc"; exit 1; }
echo "$out" | grep -q "^port: unix socket $socket" || exit 1
echo "$out" | grep -q "^firmware: version 0.40 (0x0040)" || exit 1
# An old firmware is reported as such.
kill $server; wait $server 2>/dev/null
"$cartsim" --unix-only "$socket" --version 34 >"$folder/server.log" 2>&1 &
server=$!
i=0
while [ ! -S "$socket" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
"$cartctl" status --port "unix:$socket" | grep -q "too old" || exit 1
exit 0
