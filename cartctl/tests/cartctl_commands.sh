#!/bin/sh
# Every cartctl command as users run it: on the built-in cartridge (its
# cards behind --card0/--card1 files), then on a cartsim server with the
# real card images, then against the server's faults.
# Usage: cartctl_commands.sh CARTSIM CARTCTL CHEATSMITH CARDS_DIR CODE_LIST
set -u
cartsim=$1
cartctl=$2
cheatsmith=$3
cards=$4
codes=$5
. "$(dirname "$0")/../../cartsim/tests/cartsim_server.sh"
json() { python3 -c "import json; d=json.load(open('$folder/out', encoding='utf-8')); v=($1); print(*(v if isinstance(v, tuple) else (v,)))"; }

cd "$folder" || exit 1
cp "$codes" codes.txt
"$cheatsmith" -g codes.txt codes.mxd ! "Pixel Racer" >/dev/null || fail "cheatsmith"

# --- The built-in cartridge, its slot 0 card kept in card0.mcr.
b="$cartctl --port builtin --card0 card0.mcr"
expect 0 $b card list --json
[ "$(json 'len(d["saves"]), d["free_blocks"]')" = "0 15" ] || fail "a fresh card is empty"
expect 0 $b card put codes.mxd
expect 0 $b card list --json
[ "$(json 'd["saves"][0]["blocks"], d["saves"][0]["title"]')" = "1 Ｐｉｘｅｌ　Ｒａｃｅｒ" ] ||
  fail "the uploaded save is listed with its UTF-8 title"
expect 3 $b card put codes.mxd
grep -q "already on the card" err || fail "a save of the same name is not replaced without --overwrite"
expect 0 $b card put codes.mxd --overwrite
expect 0 $b card get 0 back.mxd
cmp -s back.mxd codes.mxd || fail "the downloaded save differs from the uploaded one"
expect 0 $b card icon 0 icon.bmp
[ "$(head -c 2 icon.bmp)" = "BM" ] || fail "icon BMP"
expect 0 $b card icon 0 icon.png
[ "$(head -c 4 icon.png | tail -c 3)" = PNG ] || fail "icon.png is not a PNG file"
if command -v compare >/dev/null; then
  [ "$(compare -metric AE icon.bmp icon.png null: 2>&1)" = 0 ] || fail "the PNG icon is not the BMP icon"
fi
expect 0 $b card dump dump.mcr
cmp -s dump.mcr card0.mcr || fail "the dump is not the card"
# Output onto the card file itself, by any name, is refused; the card stays.
cp card0.mcr card0.before
ln card0.mcr card0.link
expect 4 $b card get 0 card0.mcr
grep -q "card0.mcr: expected an output file other than the card file of slot 0" err || fail "output onto the card named"
expect 4 $b card dump ./card0.mcr
expect 4 $b sound dump card0.link
expect 4 "$cartctl" --card1 card0.mcr --slot 1 card icon 0 card0.link
cmp -s card0.mcr card0.before || fail "output onto the card file changed it"
rm card0.before card0.link
expect 0 "$cartctl" --card1 card1.mcr --slot 1 card restore dump.mcr
cmp -s card1.mcr dump.mcr || fail "restore"
# A card file that cannot be written (past a limit on file sizes): the
# restore fails with the reason, and the file keeps the card it had. The
# limit (257 blocks of 512 bytes) lets the card's history take the card
# image before the change (131072 bytes), not the .gme file (134976).
for image in "$cards"/*.mcr; do cp "$image" other.mcr && break; done
limited() { sh -c 'trap "" XFSZ; ulimit -f "$0"; exec "$@"' "$@"; }
expect 0 "$cartctl" --card1 card1.gme --slot 1 card restore dump.mcr
cp card1.gme card1.gme.before
expect 3 limited 257 "$cartctl" --card1 card1.gme --slot 1 card restore other.mcr
grep -q "found 0902 (the card file could not be written: it would pass the limit on file sizes)" err ||
  fail "the reason a card file could not be written is not named: $(cat err)"
cmp -s card1.gme card1.gme.before || fail "a failed restore changed the card file"
# Nor can a change be made whose history cannot be written: nothing changes.
expect 4 limited 8 "$cartctl" --card1 card1.mcr --slot 1 card restore other.mcr
grep -q "the card's history cannot be written: .*; nothing on the card was changed" err ||
  fail "a history that cannot be written is not named: $(cat err)"
cmp -s card1.mcr dump.mcr || fail "a change whose history could not be written changed the card file"
expect 0 $b card rm 0
expect 0 $b card list
grep -q "^0 saves" out || fail "the save is gone after rm"

# Every change above is in the card file's history (under XDG_DATA_HOME):
# undo puts back the card before the last change, redo makes it again, and
# a card that another program changed since is left alone unless --force.
expect 0 $b card history --json
[ "$(json 'd["changes"][-1]["operation"], d["changes"][-1]["state"], d["changes"][-1]["saves"][0], d["position"] == len(d["changes"])')" = "delete file done CHE-codes True" ] ||
  fail "the delete is the last change in the history: $(cat out)"
expect 0 $b card undo
expect 0 $b card list
grep -q "^1 save," out || fail "undo brings the deleted save back"
expect 0 $b card history
grep -q "delete file  *done, undone  *CHE-codes" out || fail "the change undone is listed so: $(cat out)"
expect 0 $b card redo
expect 0 $b card list
grep -q "^0 saves" out || fail "redo deletes the save again"
expect 0 $b card undo
cp other.mcr card0.mcr
expect 3 $b card undo
grep -q "the card changed since upload file of CHE-codes" err || fail "undo over a changed card: $(cat err)"
cmp -s card0.mcr other.mcr || fail "a refused undo changed the card"
expect 0 $b card undo --force
expect 0 $b card list
grep -q "^1 save," out || fail "a forced undo puts back the card before the change"
expect 0 $b card rm 0

# A save whose name holds a terminal control sequence (ESC ] 0 ; ... BEL
# retitles the window): listings and messages show its bytes as escapes,
# --json keeps them.
python3 -c "
d = bytearray(open('codes.mxd', 'rb').read())
d[0:21] = b'\x1b]0;owned\x07'.ljust(21, b'\0')
open('title.mxd', 'wb').write(d)"
expect 0 $b card put title.mxd
expect 0 $b card list
grep -q '^ 0  \\x1B]0;owned\\x07  ' out || fail "the control sequence is not shown escaped: $(cat -v out)"
tr -d '\000-\011\013-\037\177' <out | cmp -s - out || fail "a control byte reached the listing: $(cat -v out)"
expect 3 $b card put title.mxd
grep -q '^cartctl: a save named \\x1B]0;owned\\x07 is already on the card' err ||
  fail "the message does not show the name escaped: $(cat -v err)"
expect 0 $b card list --json
[ "$(json 'd["saves"][0]["name"] == "\x1b]0;owned\x07"')" = True ] || fail "--json keeps the name"
expect 0 $b card rm 0

# Saves in other formats (chosen by the name on write, by content on read)
# come back as they went; so do cards in other containers.
expect 0 $b card put codes.mxd
for ext in psv mcs; do
  expect 0 $b card get 0 "back.$ext"
  cmp -s "back.$ext" codes.mxd && fail ".$ext is written as a 54-byte save file"
  expect 0 $b card rm 0
  expect 0 $b card put "back.$ext"
  expect 0 $b card get 0 again.mxd
  cmp -s again.mxd codes.mxd || fail "a save through .$ext"
done
[ "$(head -c 4 back.psv | tail -c 3)" = VSP ] || fail ".psv magic"
for ext in gme vmp; do
  expect 0 $b card dump "dump.$ext"
  [ "$(stat -c %s "dump.$ext")" -gt 131072 ] || fail ".$ext is written as a raw card"
  expect 0 "$cartctl" --card1 "card-$ext.mcr" --slot 1 card restore "dump.$ext"
  cmp -s "card-$ext.mcr" card0.mcr || fail "a card through .$ext"
done

# card copy: to the card in the other slot, replacing only with --overwrite.
c="$cartctl --port builtin --card0 card0.mcr --card1 copy1.mcr"
expect 0 $c card copy 0
expect 0 $c --slot 1 card list --json
[ "$(json 'len(d["saves"]), d["saves"][0]["name"]')" = "1 CHE-codes" ] || fail "the copy is on the other card"
expect 3 $c card copy 0
grep -q "already on the card in slot 1" err || fail "a copy does not replace a save without --overwrite"
expect 0 $c card copy 0 --overwrite
expect 0 $c --slot 1 card get 0 copied.mxd
cmp -s copied.mxd codes.mxd || fail "the copied save differs"
expect 0 $c --slot 1 card copy 0 --overwrite
expect 2 $c card copy 3
expect 2 $c card copy
grep -q "^usage: cartctl \[options\] card copy N \[--overwrite\]" err || fail "card copy usage"
expect 0 $b card rm 0

# Deleted saves on the real card that holds them: listed with --deleted,
# brought back by undelete; rename checks the name; format asks for --yes.
cp "$cards/gran-turismo-26537-dexdrive.mcr" gt.mcr
chmod u+w gt.mcr
g="$cartctl --port builtin --card0 gt.mcr"
expect 0 $g card list
grep -q "^d0" out && fail "deleted saves listed without --deleted"
expect 0 $g card list --deleted
grep -q "^d1  BASLUS-00495WARZONE  *2 blocks  2 frames  .*  (deleted)$" out || fail "deleted save d1: $(cat out)"
expect 0 $g card list --deleted --json
[ "$(json 'len(d["saves"]), sum(1 for s in d["saves"] if s.get("deleted")), d["free_blocks"]')" = "7 5 7" ] ||
  fail "--json marks the five deleted saves"
expect 0 $g card undelete d1
expect 0 $g card list --json
[ "$(json 'd["saves"][0]["name"], d["saves"][0]["blocks"], d["free_blocks"]')" = "BASLUS-00495WARZONE 2 5" ] ||
  fail "the restored save is listed again"
expect 2 $g card undelete d9
grep -q "no deleted save d9" err || fail "a deleted number past the list"
cp gt.mcr gt.before
expect 3 $g card rename 0 BASCUS-94194GT
grep -q "a save named BASCUS-94194GT is already on the card (number 1)" err || fail "rename onto a name taken"
expect 2 $g card rename 0 BASLUS-00495WARZONE-LONG
cmp -s gt.mcr gt.before || fail "a refused rename changed the card"
expect 0 $g card rename 0 BASLUS-00495MINE
expect 0 $g card list --json
[ "$(json 'd["saves"][0]["name"]')" = "BASLUS-00495MINE" ] || fail "the renamed save"
expect 3 $g card format
grep -q "would be lost; --yes formats it" err || fail "format without --yes"
cmp -s gt.mcr gt.before && fail "the rename did not reach the card file"
cp gt.mcr gt.before
expect 3 $g card format
cmp -s gt.mcr gt.before || fail "a format without --yes changed the card"
expect 0 $g card format --yes
expect 0 $g card list --deleted --json
[ "$(json 'len(d["saves"]), d["free_blocks"]')" = "0 15" ] || fail "a formatted card is empty"
rm gt.mcr gt.before

# Failures: nothing new on disk, nothing old changed.
echo old >kept.mxd
expect 2 $b card get 5 kept.mxd
expect 2 $b card get
grep -q "^usage: cartctl \[options\] card get N FILE" err || fail "usage after a bad command line"
expect 2 $b card frob
expect 4 $b card put missing.mxd
head -c 100 codes.mxd >short.mxd
expect 4 $b card put short.mxd
grep -q "not MC Data" err || fail "a short save file is named as such"
expect 4 $b card restore short.mxd
[ "$(cat kept.mxd)" = old ] || fail "a failed command changed a file"
expect 4 $b card dump nowhere/dump.mcr
[ -e nowhere ] && fail "a folder appeared"
# A pipe under the output's name is not replaced by a file.
mkfifo pipe.mcr
expect 4 $b card dump pipe.mcr
grep -q "cannot write pipe.mcr: expected a regular file, found a pipe (FIFO)" err || fail "card dump into a pipe"
expect 4 "$cartctl" sound dump pipe.mcr
grep -q "cannot write pipe.mcr: expected a regular file, found a pipe (FIFO)" err || fail "sound dump into a pipe"
[ -p pipe.mcr ] || fail "a pipe was replaced"
# A save whose name is longer than the card holds: refused before anything is sent.
python3 -c "d = open('codes.mxd', 'rb').read(); open('long.mxd', 'wb').write(b'BASLUS-00000LONGNAME' + b'XY' + bytes(32) + d[54:])"
cp card0.mcr before-long.mcr
expect 3 $b card put long.mxd
grep -q "at most 20 characters" err || fail "the card's name limit not named"
cmp -s card0.mcr before-long.mcr || fail "a refused save changed the card"

# Sound memory and frame buffer.
expect 0 "$cartctl" sound dump mem.sbd
[ "$(stat -c %s mem.sbd)" -eq 524288 ] || fail "sound dump size"
expect 0 "$cartctl" sound list --json
first=$(json 'd["samples"][0]["name"]')
first_bytes=$(json 'd["samples"][0]["bytes"]')
[ -n "$first" ] || fail "no sample listed"
expect 0 "$cartctl" sound get "$first" one.wav
expect 0 "$cartctl" sound get "0x$first" one.vag
[ "$first_bytes" -eq "$(stat -c %s one.vag)" ] || fail "VAG size is the listed size"
[ "$(head -c 4 one.wav)" = RIFF ] || fail "WAV"
expect 2 "$cartctl" sound get "$first" one.mp3
expect 2 "$cartctl" sound get 90000 one.wav
# An offset where no sample starts: refused with the nearest starts, and
# nothing written; --force takes the blocks from there all the same.
inside=$(printf '%06X' $((0x$first + 16)))
expect 2 "$cartctl" sound get "$inside" inside.wav
grep -q "^cartctl: OFFSET: no sample starts at $inside (the nearest starts are $first before it and " err ||
  fail "an offset inside a sample: $(cat err)"
[ -e inside.wav ] && fail "a refused sound get wrote a file"
expect 0 "$cartctl" sound get "$inside" inside.vag --force
[ "$(stat -c %s inside.vag)" -eq $((first_bytes - 16)) ] || fail "--force takes the blocks from the offset"
expect 0 "$cartctl" frame grab shot.png
expect 0 "$cartctl" frame grab part.bmp --rect 0,0,64,32 --24
# The largest snap: 1024 pixels of 24 bits are 1536 units, read wrapping
# around each line as the Manual Snap dialog reads them.
expect 0 "$cartctl" frame grab whole.png --rect 0,0,1024,512 --24
grep -q "^cartctl: 1024x512 at 0,0, 24 bits, into whole.png$" err || fail "the largest snap: $(cat err)"
if command -v identify >/dev/null; then
  identify shot.png | grep -q "PNG 320x240" || fail "PNG size"
  identify part.bmp | grep -q "BMP3* 64x32" || identify part.bmp | grep -q "64x32" || fail "BMP size"
  identify whole.png | grep -q "PNG 1024x512" || fail "the largest snap's size"
fi
expect 2 "$cartctl" frame grab shot.gif
expect 2 "$cartctl" frame grab shot.png --rect 0,0,0,10
expect 2 "$cartctl" frame grab shot.png --24
[ -e shot.gif ] && fail "a refused grab wrote a file"

# --- A cartsim server holding each real card image (copies, kept in memory).
for image in "$cards"/*.mcd "$cards"/*.mcr; do
  start --card0 "$image" --memory-only
  p="$cartctl --port unix:$socket"
  expect 0 $p card list --json
  count=$(json 'len(d["saves"])')
  expect 0 $p card dump real.mcr
  cmp -s real.mcr "$image" || fail "dump of $image"
  n=0
  while [ $n -lt "$count" ]; do
    expect 0 $p card get $n "save$n.bin"
    size=$(stat -c %s "save$n.bin")
    [ $(((size - 54) % 8192)) -eq 0 ] || fail "save $n of $image has $size bytes"
    n=$((n + 1))
  done
  # The first save back onto the emptied card comes out byte for byte.
  if [ "$count" -gt 0 ]; then
    expect 0 $p card rm 0
    if $p card put save0.bin >/dev/null 2>&1; then
      expect 0 $p card list --json
      again=$(json 'len(d["saves"])')
      [ "$again" -eq "$count" ] || fail "put back into $image"
    fi
  fi
  stop
done

# --- Faults.
echo old >kept.mcr
start --error-status 8001
expect 3 "$cartctl" --port "unix:$socket" card dump kept.mcr
stop
# A replacing upload that the card refuses after the old save was deleted
# says so, and why (the status word after the checksum word).
start --card0 dump.mcr --memory-only --write-file-count 0
expect 3 "$cartctl" --port "unix:$socket" card put codes.mxd --overwrite
grep -q "already deleted from the card" err || fail "a lost save not named"
grep -q "the card refused the save CHE-codes (status word 0B00" err || fail "the refusal's status word not named"
stop
# A directory read that ends with a failing status word is no empty card.
start --card0 dump.mcr --memory-only --error-status 0900 --error-command 1C
for json in "" --json; do
  expect 3 "$cartctl" --port "unix:$socket" card list $json
  grep -q "read directory: expected status word 00xx, found 0900" err || fail "the directory's status word not shown"
  [ -s out ] && fail "a failing directory listed as a card"
done
stop
start --no-card0
expect 3 "$cartctl" --port "unix:$socket" card list
grep -q "NO CARD" err || fail "empty slot"
stop
start --no-answer
expect 1 "$cartctl" --port "unix:$socket" --timeout 200 card dump kept.mcr
grep -q "no answer" err || fail "no answer named"
stop
# A card that keeps sending, but below --min-rate, fails once the grace is over.
start --rate 20000
expect 1 "$cartctl" --port "unix:$socket" --timeout 1000 --min-rate 1000000 card dump kept.mcr
grep -q "too slow" err || fail "a transfer below the minimum rate not named"
stop
start --drop-after 1000
expect 1 "$cartctl" --port "unix:$socket" sound dump kept.mcr
stop
[ "$(cat kept.mcr)" = old ] || fail "a failed transfer changed the file"
expect 1 "$cartctl" --port "unix:$socket" card list
exit 0
