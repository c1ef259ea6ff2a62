#!/bin/sh
# `sound scan` and `sound get --from`: samples from files, no cartridge.
# The port named is one nobody listens on: any use of the link would fail
# with status 1. The input files are built here from the shared VAG files.
# Usage: cartctl_sound_scan.sh CARTCTL SOUND_DATA_DIR
set -u
cartctl=$1
sound=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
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
json() { python3 -c "import json; d=json.load(open('$folder/out')); v=($1); print(*(v if isinstance(v, tuple) else (v,)))"; }
le32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
be32() { od -An -tx1 -j "$2" -N4 "$1" | tr -d ' ' | xargs -I{} printf '%d\n' 0x{}; }
cd "$folder" || exit 1
c="$cartctl --port tcp:127.0.0.1:9"

# A headered VAG at 4096 after zeros, the bare blocks of another at 32768
# after text: the first sample starts after the header and the silent block.
head -c 4096 /dev/zero >mixed.bin
cat "$sound/nolibgs-0_come.vag" >>mixed.bin
yes "level select: press start" | head -c $((32768 - $(stat -c %s mixed.bin) - 16)) >>mixed.bin
tail -c +49 "$sound/vagsample-proyt.vag" >>mixed.bin
head -c 512 /dev/zero >>mixed.bin

expect 0 $c sound scan mixed.bin --json
[ "$(json 'len(d["samples"])')" = 2 ] || fail "two samples in mixed.bin"
[ "$(json 'd["samples"][0]["offset"], d["samples"][0]["blocks"], d["samples"][0]["rate"], d["samples"][0]["source"]')" = "4160 630 44100 file" ] ||
  fail "the headered sample: offset, blocks, rate"
[ "$(json 'd["samples"][1]["offset"], d["samples"][1]["blocks"], d["samples"][1]["rate"], d["samples"][1]["loop_start"]')" = "32768 11824 None None" ] ||
  fail "the bare sample has no rate and no loop"
expect 0 $c sound scan mixed.bin
grep -q "^00001040     630 blocks" out || fail "the text listing names the offset in hex"
grep -q "^2 samples" out || fail "the text listing's total"

# Saving: bare blocks, with the header, and WAV at the sample's own rate,
# else --rate, else 44100.
expect 0 $c sound get 1040 one.vag --from mixed.bin
[ "$(stat -c %s one.vag)" -eq 10080 ] || fail "bare .vag: the blocks alone"
cmp -s one.vag "$(printf '%s' "$sound/nolibgs-0_come.vag")" && fail "bare .vag is not the whole file"
tail -c +65 "$sound/nolibgs-0_come.vag" | head -c 10080 | cmp -s - one.vag || fail "bare .vag holds the sample's blocks"
expect 0 $c sound get 0x1040 one_hdr.vag --from mixed.bin --header
[ "$(head -c 4 one_hdr.vag)" = VAGp ] || fail "--header: the magic"
[ "$(be32 one_hdr.vag 16)" -eq 44100 ] || fail "--header: the sample's own rate"
[ "$(be32 one_hdr.vag 12)" -eq $((10080 + 16)) ] || fail "--header: data size"
[ "$(stat -c %s one_hdr.vag)" -eq $((48 + 16 + 10080)) ] || fail "--header: size"
expect 0 $c sound get 8000 two.wav --from mixed.bin --rate 22050
[ "$(le32 two.wav 24)" -eq 22050 ] || fail "WAV at --rate for a sample without a rate"
expect 0 $c sound get 1040 one.wav --from mixed.bin --rate 8000
[ "$(le32 one.wav 24)" -eq 44100 ] || fail "WAV at the sample's own rate"
expect 0 $c sound get 8000 three.wav --from mixed.bin
[ "$(le32 three.wav 24)" -eq 44100 ] || fail "WAV at 44100 without a rate"

# Refusals: a start nobody listed, bad flags, the input as output, bad files.
expect 2 $c sound get 1050 x.wav --from mixed.bin
grep -q "no sample starts at 00001050 in mixed.bin (nearest: 00001040, 00008000)" err || fail "a wrong offset names the nearest"
expect 2 $c sound get 1040 x.wav --from mixed.bin --header
expect 2 $c sound get 1040 x.wav --from mixed.bin --rate fast
expect 2 $c sound get 1040 x.wav --from mixed.bin --force
[ -e x.wav ] && fail "a refused get wrote a file"
cp mixed.bin same.vag
expect 4 $c sound get 1040 same.vag --from same.vag
cmp -s same.vag mixed.bin || fail "the input was overwritten"
: >empty.bin
mkfifo pipe
mkdir folder
expect 4 $c sound scan empty.bin
grep -q "empty.bin: empty file" err || fail "empty file"
expect 4 $c sound scan pipe
grep -q "pipe: expected a regular file, found a pipe (FIFO)" err || fail "FIFO"
expect 4 $c sound scan folder
grep -q "folder: expected a regular file, found a folder" err || fail "folder"
expect 4 $c sound scan missing.bin
exit 0
