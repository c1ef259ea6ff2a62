# The steps every shell test that runs a cartsim server shares; sourced,
# never run. The sourcing script sets $cartsim (the server program) first.
# Sourcing makes $folder, a fresh folder removed at exit together with a
# server still running, and these:
#
# start ARGS...  starts "$cartsim" ARGS on a Unix socket of its own in
#                $folder ($socket: a new one each start, so that none waits
#                for the last one's to go) and, when ARGS hold --tcp, on
#                that TCP address too ($port: the loopback port it took).
#                Waits until it listens; ends the test when it does not.
# stop           ends the server and waits for it.
# fail MESSAGE   ends the test as failed.
# expect STATUS COMMAND...
#                runs COMMAND, standard output into $folder/out and standard
#                error into $folder/err, and fails unless it ends with STATUS.

folder=$(mktemp -d)
# Card histories (cardvault/core/card_history.h) go into the test's folder.
XDG_DATA_HOME=$folder/data
export XDG_DATA_HOME
server=
socket=
port=
starts=0
trap '[ -n "$server" ] && kill $server 2>/dev/null; wait 2>/dev/null; rm -rf "$folder"' EXIT

fail() {
  echo "FAILED: $1"
  exit 1
}

expect() {
  want=$1
  shift
  "$@" >"$folder/out" 2>"$folder/err"
  got=$?
  [ "$got" -eq "$want" ] || { cat "$folder/out" "$folder/err"; fail "exit $got, expected $want: $*"; }
}

start() {
  starts=$((starts + 1))
  socket=$folder/cartsim$starts.sock
  tcp=
  for a in "$@"; do [ "$a" = --tcp ] && tcp=yes; done
  if [ -n "$tcp" ]; then
    "$cartsim" --unix "$socket" "$@" >"$folder/server.log" 2>&1 &
  else
    "$cartsim" --unix-only "$socket" "$@" >"$folder/server.log" 2>&1 &
  fi
  server=$!
  # The TCP line comes first, the socket's line last.
  i=0
  while ! grep -q "^cartsim: listening on $socket$" "$folder/server.log" && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
  done
  grep -q "^cartsim: listening on $socket$" "$folder/server.log" || { cat "$folder/server.log"; exit 1; }
  port=$(sed -n 's/^cartsim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$folder/server.log")
  [ -z "$tcp" ] || [ -n "$port" ] || { cat "$folder/server.log"; exit 1; }
}

stop() {
  kill $server
  wait $server 2>/dev/null
  server=
}
