#!/bin/sh
# frame view and frame info as users run them: on the real TIM files, on a
# frame buffer dump written here, and on an emulator's web API served by a
# small HTTP server from a folder. Pictures are read back with ImageMagick.
# Usage: cartctl_frame_view.sh CARTCTL TIMS_DIR
set -u
cartctl=$1
tims=$2
cartsim=
. "$(dirname "$0")/../../cartsim/tests/cartsim_server.sh"
cd "$folder" || exit 1
json() { python3 -c "import json; d=json.load(open('$folder/out')); v=($1); print(*(v if isinstance(v, tuple) else (v,)))"; }
# The picture's pixels as hex red, green, blue, alpha bytes.
rgba() { convert "$1" -depth 8 rgba:- | od -An -tx1 -v | tr -d ' \n'; }

# --- TIM files: their own picture, depth and palette.
expect 0 "$cartctl" frame info "$tims/bungirl.tim" --json
[ "$(json 'd["source"], d["mode"], d["x"], d["y"], d["width"], d["height"], d["pixels_across"]')" = "tim 8-bit 640 128 64 128 128" ] ||
  fail "frame info: bungirl.tim's picture"
[ "$(json 'd["clut"]["x"], d["clut"]["y"], d["clut"]["entries"]')" = "640 507 256" ] || fail "frame info: its palette"
expect 0 "$cartctl" frame info "$tims/nolibgs-TIM16.tim"
grep -qx "TIM file, 16404 bytes, 16-bit" out && grep -qx "palette: none" out || fail "frame info text: $(cat out)"
for tim in ball16c bungirl nolibgs-TIM16 bunpattern; do
  expect 0 "$cartctl" frame view "$tims/$tim.tim" "$tim.png"
  # ImageMagick widens 5-bit colours a little differently (7 -> 57, here 58).
  [ "$(compare -metric AE -fuzz 1% "$tim.png" "$tims/$tim.tim" null: 2>&1)" = 0 ] ||
    fail "frame view $tim.tim differs from ImageMagick's reading of it"
done
expect 0 "$cartctl" frame view "$tims/bunpattern.tim" bun.bmp
[ "$(head -c 2 bun.bmp)" = BM ] || fail "BMP by the extension"
[ "$(compare -metric AE bun.bmp bunpattern.png null: 2>&1)" = 0 ] || fail "the BMP is not the PNG"
grep -qF "cartctl: 0,0 960x480 at 24 bits (640x480 pixels), into bun.bmp" err || fail "frame view's line: $(cat err)"

# --- A dump: line 0 holds 0x0000, 0x001F (red), 0x83E0 (green, bit 15),
# 0x3210 (as 4 bits: entries 0, 1, 2, 3); the palette at 0,1.
python3 - <<'PY'
import struct
words = [0] * (1024 * 512)
words[0:4] = [0x0000, 0x001F, 0x83E0, 0x3210]
words[1024:1028] = [0x7C00, 0x001F, 0x03E0, 0x7FFF]
open("dump.bin", "wb").write(struct.pack("<%dH" % len(words), *words))
open("short.bin", "wb").write(bytes(1048575))
PY
expect 0 "$cartctl" frame info dump.bin
grep -qx "frame buffer dump, 1048576 bytes: 1024 x 512 16-bit words" out || fail "frame info of a dump: $(cat out)"
expect 0 "$cartctl" frame view dump.bin d15.png --rect 0,0,3,1 --transparent
[ "$(rgba d15.png)" = 00000000ff0000ff00ff00ff ] || fail "15-bit view: $(rgba d15.png)"
expect 0 "$cartctl" frame view dump.bin d15.png --rect 0,0,3,1
[ "$(rgba d15.png)" = 000000ffff0000ff00ff00ff ] || fail "without --transparent 0 is black: $(rgba d15.png)"
expect 0 "$cartctl" frame view dump.bin d4.png --rect 3,0,1,1 --depth 4 --clut 0,1
[ "$(rgba d4.png)" = 0000ffffff0000ff00ff00ffffffffff ] || fail "4-bit view: $(rgba d4.png)"
expect 0 "$cartctl" frame view dump.bin whole.png
[ "$(identify -format '%w %h' whole.png)" = "1024 512" ] || fail "the whole frame buffer"
expect 0 "$cartctl" frame view dump.bin d24.png --depth 24
[ "$(identify -format '%w %h' d24.png)" = "682 512" ] || fail "24 bits: 1024 words are 682 pixels"

# --- What is refused: a wrong size, bad flags, a damaged TIM.
expect 4 "$cartctl" frame view short.bin x.png
grep -qF "cartctl: short.bin: frame buffer dump: expected 1048576 bytes, found 1048575" err || fail "short dump: $(cat err)"
head -c 100 "$tims/bungirl.tim" >cut.tim
expect 4 "$cartctl" frame info cut.tim
grep -qF "cut.tim: TIM file: palette block: expected 512 bytes of data, found 80" err || fail "cut TIM: $(cat err)"
expect 2 "$cartctl" frame view dump.bin x.png --depth 4
grep -qF "needs --clut X,Y" err || fail "4 bits of a dump without a palette"
expect 2 "$cartctl" frame view dump.bin x.png --depth 12
expect 2 "$cartctl" frame view dump.bin x.png --rect 1000,0,25,1
grep -qF "reaches past the 1024 x 512 frame buffer" err || fail "--rect past the edge"
expect 2 "$cartctl" frame view dump.bin x.png --depth 8 --clut 800,0
expect 2 "$cartctl" frame view dump.bin x.gif
[ ! -e x.png ] && [ ! -e x.gif ] || fail "a refused view wrote a file"

# --- An emulator's web API: the dump served at /api/v1/gpu/vram/raw.
mkdir -p www/api/v1/gpu/vram
cp dump.bin www/api/v1/gpu/vram/raw
python3 -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()' www port.txt 2>/dev/null &
server=$!
i=0
while [ ! -s port.txt ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
url=http://127.0.0.1:$(cat port.txt)
expect 0 "$cartctl" frame view "$url" web.png --rect 0,0,3,1 --transparent
[ "$(rgba web.png)" = 00000000ff0000ff00ff00ff ] || fail "the emulator's frame buffer: $(rgba web.png)"
expect 0 "$cartctl" frame info "$url/" --json
[ "$(json 'd["source"], d["bytes"]')" = "url 1048576" ] || fail "frame info of a URL"
cp short.bin www/api/v1/gpu/vram/raw
expect 4 "$cartctl" frame view "$url" x.png
grep -qF "$url/api/v1/gpu/vram/raw: frame buffer dump: expected 1048576 bytes, found 1048575" err ||
  fail "wrong size from the server: $(cat err)"
rm www/api/v1/gpu/vram/raw
expect 4 "$cartctl" frame view "$url" x.png
grep -qF "answered HTTP 404" err || fail "404: $(cat err)"
kill $server
wait $server 2>/dev/null
server=
expect 4 "$cartctl" frame info "$url"
grep -qF "no server answers" err || fail "no server: $(cat err)"
echo "frame view and frame info: all passed"
