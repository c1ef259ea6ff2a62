#!/bin/sh
# Emulator card files in the cartridge's slots, as users reach them with
# cartctl: a DexDrive card and a PSP card on the built-in cartridge (a save
# copied from one to the other, one removed), each still its own container
# afterwards with its header kept and its signature valid; the same files
# named in the settings file, and --card0 over them; then a cartsim
# server whose card file another program replaces between two commands,
# once with a good card and once with a broken one, which is refused and
# left as it is.
# Usage: card_files_cartctl.sh CARTSIM CARTCTL FORMATS_DIR
set -u
cartsim=$1
cartctl=$2
formats=$3
. "$(dirname "$0")/cartsim_server.sh"
names() { python3 -c "import json; print(' '.join(s['name'] for s in json.load(open('$folder/out'))['saves']))"; }

cd "$folder" || exit 1
cp "$formats/gme/gt-26537-rebuilt.gme" dex.gme
cp "$formats/vmp/suikoden2-psp.vmp" psp.vmp
chmod u+w dex.gme psp.vmp

# --- The built-in cartridge: a DexDrive card in slot 0, a PSP card in slot 1.
b="$cartctl --port builtin --card0 dex.gme --card1 psp.vmp"
expect 0 $b status
grep -q "^slot 0: card present.*, card file dex.gme$" out || fail "status names slot 0's card file: $(cat out)"
grep -q "^slot 1: card present.*, card file psp.vmp$" out || fail "status names slot 1's card file: $(cat out)"
expect 0 $b card list --json
[ "$(names)" = "BASCUS-94194GT BASCUS-94194RT" ] || fail "slot 0 lists the DexDrive card: $(names)"
expect 0 $b --slot 1 card list --json
[ "$(names)" = "BASLUS-00958GS2-1 BASLUS-00958GS2-2 BASLUS-00958GS2-3 BASLUS-00958GS2-4 BASLUS-00958GS2-5 BASLUS-00958GS2-6 BASLUS-00958GS2-7" ] ||
  fail "slot 1 lists the PSP card: $(names)"
expect 0 $b --slot 1 card get 6 gs2-7.mxd
expect 0 $b card put gs2-7.mxd
expect 0 $b --slot 1 card rm 0
expect 0 $b card list --json
[ "$(names)" = "BASCUS-94194GT BASCUS-94194RT BASLUS-00958GS2-7" ] || fail "the copied save is on slot 0: $(names)"

# Each file is still its own container, read by an independent reader.
python3 - "$formats" <<'EOF' || fail "the files after the changes"
import hashlib, hmac, os, sys
formats = sys.argv[1]
sys.dont_write_bytecode = True
sys.path.insert(0, formats)
import psxcard
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

KEY = bytes.fromhex('AB5ABC9FC1F49DE6A051DBAEFA518859')
IV = bytes.fromhex('B30FFEEDB7DC5EB7133DA60D1B6B2CDC')

def aes(block, encrypt):
    c = Cipher(algorithms.AES(KEY), modes.ECB())
    o = c.encryptor() if encrypt else c.decryptor()
    return o.update(block) + o.finalize()

def signature(data, seed_at, sig_at):
    seed = data[seed_at:seed_at + 20]
    key = bytes(a ^ b for a, b in zip(aes(seed[:16], False), IV)) + \
          bytes(a ^ b for a, b in zip(aes(seed[:16], True)[:4], seed[16:]))
    body = bytearray(data)
    body[sig_at:sig_at + 20] = bytes(20)
    return hmac.new(key, bytes(body), hashlib.sha1).digest()

def saves(card):
    c = psxcard.Card(card)
    return {f.name.decode('latin1'): f.data(c) for f in c.files()}

def read(name):
    with open(name, 'rb') as f:
        return f.read()

problems = []
def check(ok, what):
    if not ok:
        problems.append(what)

dex, dex0 = read('dex.gme'), read(os.path.join(formats, 'gme/gt-26537-rebuilt.gme'))
check(len(dex) == 3904 + 131072, 'dex.gme: %d bytes' % len(dex))
check(dex[:12] == b'123-456-STD\0', 'dex.gme: magic')
card = dex[3904:]
check(dex[0x15:0x25] == bytes(card[i * 128] for i in range(16)), 'dex.gme: state copy rebuilt')
check(dex[0x25:0x35] == bytes(card[i * 128 + 8] for i in range(16)), 'dex.gme: link copy rebuilt')
check(dex[0x40:0xF40] == dex0[0x40:0xF40], 'dex.gme: comments kept')
got, was = saves(card), saves(dex0[3904:])
check(got.get('BASCUS-94194GT') == was['BASCUS-94194GT'] and got.get('BASCUS-94194RT') == was['BASCUS-94194RT'],
      'dex.gme: its own saves unchanged')
check(got.get('BASLUS-00958GS2-7') == read(os.path.join(formats, 'rawsave/suikoden2-BASLUS-00958GS2-7.srm')),
      'dex.gme: the copied save')

psp, psp0 = read('psp.vmp'), read(os.path.join(formats, 'vmp/suikoden2-psp.vmp'))
check(len(psp) == 0x80 + 131072, 'psp.vmp: %d bytes' % len(psp))
check(psp[:4] == b'\0PMV', 'psp.vmp: magic')
check(psp[0x0C:0x20] == psp0[0x0C:0x20], 'psp.vmp: seed kept')
check(psp[0x20:0x34] == signature(psp, 0x0C, 0x20), 'psp.vmp: signature valid')
got, was = saves(psp[0x80:]), saves(psp0[0x80:])
del was['BASLUS-00958GS2-1']
check(got == was, 'psp.vmp: the other six saves unchanged')

for p in problems:
    print('FAILED:', p)
sys.exit(1 if problems else 0)
EOF

# --- The settings file names the card files; --card0 goes over its card0.
mkdir -p config/consolesuite
printf 'transport=builtin\ncard0=%s\ncard1=%s\n' "$folder/dex.gme" "$folder/psp.vmp" >config/consolesuite/comms.conf
expect 0 env XDG_CONFIG_HOME="$folder/config" "$cartctl" --slot 1 card list --json
[ "$(names)" = "BASLUS-00958GS2-2 BASLUS-00958GS2-3 BASLUS-00958GS2-4 BASLUS-00958GS2-5 BASLUS-00958GS2-6 BASLUS-00958GS2-7" ] ||
  fail "the settings' card1: $(names)"
cp "$formats/raw/sotn-japan.mcr" other.mcr
expect 0 env XDG_CONFIG_HOME="$folder/config" "$cartctl" --card0 other.mcr card list --json
[ "$(names)" = "BISLPM-86023DRAX00 BISLPM-86023DRAX01" ] || fail "--card0 over the settings' card0: $(names)"

# --- A cartsim server with the DexDrive card; another program replaces it.
start --card0 dex.gme
s="$cartctl --port unix:$socket"
expect 0 $s card list --json
[ "$(names)" = "BASCUS-94194GT BASCUS-94194RT BASLUS-00958GS2-7" ] || fail "the server's card: $(names)"

cp "$formats/gme/sotn-1782.gme" new.gme && mv new.gme dex.gme
expect 0 $s card list --json
[ "$(names)" = "BASLUS-00067DRAX00 BASLUS-00067DRAX01" ] || fail "the replaced file is what the server lists: $(names)"

cp "$formats/gme/tekken3-badmagic.gme" bad.gme && cp bad.gme new.gme && mv new.gme dex.gme
expect 3 $s card put gs2-7.mxd
expect 3 $s card list
cmp -s dex.gme bad.gme || fail "a file that cannot be read is written over"

cp "$formats/gme/sotn-1782.gme" new.gme && mv new.gme dex.gme
expect 0 $s card put gs2-7.mxd
expect 0 $s card list --json
[ "$(names)" = "BASLUS-00067DRAX00 BASLUS-00067DRAX01 BASLUS-00958GS2-7" ] || fail "after the file came back: $(names)"
stop
[ "$(head -c 11 dex.gme)" = "123-456-STD" ] || fail "the server wrote its card back as a DexDrive card"
exit 0
