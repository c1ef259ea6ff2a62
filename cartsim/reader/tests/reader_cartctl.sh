#!/bin/sh
# Every card command of cartctl on a card in a (simulated) USB card reader
# and on the same image as a card file: the same output, the same files
# written, the same card at the end. Over every real card image in
# CARDS_DIR (and a few through a DexDrive); slot 1 holds a card file in both runs, for card copy.
# Then a save read at the real baud rate under a short time-out, a save and
# a whole card written at that rate under the default time-out, a device
# that is not a reader, and a reader that stops answering half way: a
# message naming the device, no file written.
# Usage: reader_cartctl.sh CARDREADERSIM CARTCTL CARDS_DIR
set -u
sim=$1
cartctl=$2
cards=$3
folder=$(mktemp -d)
[ -n "${KEEP:-}" ] && folder=$KEEP
reader=
trap '[ -n "$reader" ] && kill $reader 2>/dev/null; wait 2>/dev/null; [ -z "${KEEP:-}" ] && rm -rf "$folder"' EXIT
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/home/config" XDG_DATA_HOME="$folder/home/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

fail() {
  echo "FAILED: $1"
  exit 1
}

# start IMAGE ARGS...: a reader over IMAGE; $device is its path.
start() {
  "$sim" "$@" >"$folder/sim.out" 2>"$folder/sim.err" &
  reader=$!
  tries=0
  device=
  while [ -z "$device" ]; do
    device=$(head -n 1 "$folder/sim.out" 2>/dev/null)
    tries=$((tries + 1))
    [ $tries -gt 100 ] && fail "the reader simulator did not start: $(cat "$folder/sim.err")"
    [ -z "$device" ] && sleep 0.1
  done
}

stop() {
  kill $reader
  wait $reader 2>/dev/null
  reader=
}

# run KIND COMMAND...: cartctl on slot 0 (a card file or the reader) in
# $folder/KIND, output and exit status kept in numbered files.
run() {
  kind=$1
  shift
  step=$((step + 1))
  if [ "$kind" = file ]; then card0=$folder/file/card.mcd; else card0=$device; fi
  (cd "$folder/$kind" && "$cartctl" --port builtin --card0 "$card0" --card1 "$folder/$kind/other.mcd" "$@" \
    >"out.$step" 2>"err.$step"; echo $? >"status.$step")
}

# The same commands on both; every file each run leaves must match.
script() {
  kind=$1
  step=0
  run "$kind" card list
  run "$kind" card list --json
  run "$kind" card get 0 save0.mcs
  run "$kind" card icon 0 icon0.bmp
  run "$kind" card dump dump.mcr
  run "$kind" card copy 0
  run "$kind" --slot 1 card list --json
  run "$kind" card rm 0
  run "$kind" card list --json
  run "$kind" card put save0.mcs
  run "$kind" card list --json
  run "$kind" card get 14 none.mcs
  run "$kind" card restore "$restore"
  run "$kind" card list
  run "$kind" card dump after.mcr
}

# compare IMAGE SIMULATOR-OPTIONS...: the script on IMAGE as a card file and
# in the simulated reader; the same outputs, files and card at the end.
compare() {
  image=$1
  shift
  name=$(basename "$image")
  rm -rf "$folder/file" "$folder/reader"
  mkdir -p "$folder/file" "$folder/reader"
  cp "$image" "$folder/file/card.mcd"
  cp "$image" "$folder/reader/card.mcd"
  chmod u+w "$folder/file/card.mcd" "$folder/reader/card.mcd"
  # The card restored at the end is another of the real cards.
  for other in "$cards"/*.mcr; do [ "$other" != "$image" ] && cp "$other" "$restore"; done
  chmod u+w "$restore"
  script file
  start "$folder/reader/card.mcd" "$@"
  script reader
  stop
  cmp -s "$folder/file/card.mcd" "$folder/reader/card.mcd" || fail "$name $*: the cards differ at the end"
  for f in $(cd "$folder/file" && ls); do
    [ "$f" = card.mcd ] && continue
    cmp -s "$folder/file/$f" "$folder/reader/$f" || {
      echo "file:"; cat "$folder/file/$f"; echo "reader:"; cat "$folder/reader/$f"
      fail "$name $*: $f differs between the card file and the reader"
    }
  done
  [ -f "$folder/reader/dump.mcr" ] || fail "$name $*: no dump from the reader"
  grep -qv '^0$' "$folder/file/status.3" && fail "$name $*: card get failed: $(cat "$folder/file/err.3")"
}

restore=$folder/restore.mcr
count=0
for image in "$cards"/*.mcd "$cards"/*.mcr; do
  count=$((count + 1))
  compare "$image"
done
[ $count -eq 9 ] || fail "expected the nine real cards, found $count"
# The same through a DexDrive, on a few of them.
for image in "$cards/epsxe000.mcr" "$cards/m1-japanese.mcd"; do
  compare "$image" --dexdrive
done

# At the real baud rate a save takes longer to read than a short time-out
# of silence: it moves frame by frame as the reader reads it, never silent
# for long, and arrives whole.
cp "$cards/epsxe000.mcr" "$folder/slow.mcr"
chmod u+w "$folder/slow.mcr"
start "$folder/slow.mcr" --real-baud
"$cartctl" --timeout 300 --port builtin --card0 "$device" card get 4 "$folder/slow.mcs" >"$folder/out" 2>"$folder/err" ||
  fail "a save read at the reader's pace: $(cat "$folder/err")"
stop
"$cartctl" --port builtin --card0 "$folder/slow.mcr" card get 4 "$folder/fast.mcs" >"$folder/out" 2>"$folder/err" ||
  fail "the same save from the card file: $(cat "$folder/err")"
cmp -s "$folder/slow.mcs" "$folder/fast.mcs" || fail "the save read at the reader's pace differs"

# At the real baud rate a ten-block save and a whole card are written
# frame by frame, each read back, for far longer than the default time-out:
# the status word that answers them is waited for as long as the data may
# take, and the card ends as the same commands leave a card file.
cp "$cards/castlevania-chronicles-usa.mcd" "$folder/slow.mcd"
cp "$cards/castlevania-chronicles-usa.mcd" "$folder/fast.mcd"
chmod u+w "$folder/slow.mcd" "$folder/fast.mcd"
"$cartctl" --port builtin --card0 "$cards/diablo-japan.mcd" card get 0 "$folder/big.mcs" >"$folder/out" 2>"$folder/err" ||
  fail "a ten-block save from a card file: $(cat "$folder/err")"
"$cartctl" --port builtin --card0 "$folder/fast.mcd" card put "$folder/big.mcs" >"$folder/out" 2>"$folder/err" ||
  fail "a ten-block save onto a card file: $(cat "$folder/err")"
start "$folder/slow.mcd" --real-baud
"$cartctl" --port builtin --card0 "$device" card put "$folder/big.mcs" >"$folder/out" 2>"$folder/err" ||
  fail "a ten-block save written at the reader's pace: $(cat "$folder/err")"
cmp -s "$folder/slow.mcd" "$folder/fast.mcd" || fail "the card after a save written at the reader's pace differs"
# status names the slot's card as a card reader, not a card file.
"$cartctl" --port builtin --card0 "$device" status >"$folder/out" 2>"$folder/err" ||
  fail "status with a card reader: $(cat "$folder/err")"
grep -q "^slot 0: .*, card reader $device\$" "$folder/out" || fail "status names the card reader: $(cat "$folder/out")"
"$cartctl" --port builtin --card0 "$device" card restore "$cards/memcardpro-MemoryCard2-2.mcd" >"$folder/out" 2>"$folder/err" ||
  fail "a whole card restored at the reader's pace: $(cat "$folder/err")"
stop
cmp -s "$folder/slow.mcd" "$cards/memcardpro-MemoryCard2-2.mcd" || fail "the card restored at the reader's pace differs"

# A device that is not a reader: a pseudo-terminal nobody answers on.
cp "$cards/epsxe000.mcr" "$folder/card.mcr"
chmod u+w "$folder/card.mcr"
start "$folder/card.mcr" --silent-after 0
"$cartctl" --port builtin --card0 "$device" card list >"$folder/out" 2>"$folder/err"
[ $? -ne 0 ] || fail "a silent device is taken as a reader"
grep -q "$device: no answer to identify" "$folder/err" || fail "the message names the device: $(cat "$folder/err")"
stop

# A reader that stops answering in the middle of reading the card: the
# command fails naming the device and the frame, and the dump file asked
# for is not there.
start "$folder/card.mcr" --silent-after $((7 + 500 * 130 + 40))
"$cartctl" --port builtin --card0 "$device" card dump "$folder/dump.mcr" >"$folder/out" 2>"$folder/err"
[ $? -ne 0 ] || fail "a dump through a reader that stopped answering succeeded"
stop
grep -q "the card reader failed" "$folder/err" || fail "the message says the reader failed: $(cat "$folder/err")"
grep -q "^cartctl: $device: frame 500: no answer" "$folder/err" || fail "the message names the device and frame: $(cat "$folder/err")"
[ -e "$folder/dump.mcr" ] && fail "a dump file was written"
exit 0
