#!/usr/bin/env python3
"""Checks the files cardfile writes with the fixture folder's own reader.

Usage: check_written.py WRITER FORMATS_DIR OUT_DIR
Runs WRITER (write_samples) into OUT_DIR, then examines every file it wrote
with the functions of FORMATS_DIR/verify.py (signatures, DexDrive header
copies, PSV fields) and psxcard.py (directory, chains,
checksums). verify.py's own checks of the fixtures are not run: only its
imports, constants and functions are taken from it.
Exit status: 0 all good, 1 a check failed, 77 python's 'cryptography'
module is missing (the test is skipped).
"""
import ast
import os
import shutil
import subprocess
import sys

SKIP = 77


def load_verify_functions(formats):
    """verify.py's imports, upper-case constants and functions, without its checks."""
    path = os.path.join(formats, 'verify.py')
    with open(path, encoding='utf-8') as f:
        tree = ast.parse(f.read(), path)
    keep = []
    for node in tree.body:
        if isinstance(node, (ast.Import, ast.ImportFrom, ast.FunctionDef)):
            keep.append(node)
        elif isinstance(node, ast.Assign) and all(isinstance(t, ast.Name) and t.id.isupper() for t in node.targets):
            if not any(t.id == 'VERBOSE' for t in node.targets):
                keep.append(node)
    module = ast.Module(body=keep, type_ignores=[])
    sys.dont_write_bytecode = True
    sys.path.insert(0, formats)
    namespace = {'__file__': path, '__name__': 'verify_functions'}
    exec(compile(module, path, 'exec'), namespace)
    return namespace


def main():
    writer, formats, out = sys.argv[1:4]
    try:
        import cryptography  # noqa: F401
    except ImportError:
        print('python3 has no cryptography module: skipped')
        return SKIP
    v = load_verify_functions(formats)
    psxcard = sys.modules['psxcard']

    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run([writer, formats, out], check=True)

    failures = []

    def check(ok, what):
        print(('ok    ' if ok else 'FAIL  ') + what)
        if not ok:
            failures.append(what)

    def rd(path):
        with open(path, 'rb') as f:
            return f.read()

    def saves_of(image):
        saves, card = v['card_saves'](image)
        return {name: (blocks, data) for name, (blocks, _title, data, _first, _frame) in saves.items()}, card

    # Cards: every container holds the source card, whose saves read alike.
    source = rd(os.path.join(formats, 'gme', 'gt-26537.gme'))
    source_card = v['gme_card'](source)
    source_saves, _ = saves_of(source_card)
    cards = {
        'card.mcr': lambda d: d,
        'card.gme': v['gme_card'],
        'card.vmp': v['vmp_card'],
        'card.vgs': lambda d: d[64:],
    }
    for name, unwrap in cards.items():
        data = rd(os.path.join(out, name))
        image = unwrap(data)
        saves, card = saves_of(image)
        check(image == source_card, '%s holds the card byte for byte' % name)
        check(saves == source_saves and len(saves) == 2, '%s: the same two saves' % name)
        check(card.problems(checksums=True) == [], '%s: no card problems (%s)' % (name, card.problems()))

    g = rd(os.path.join(out, 'card.gme'))
    check(len(g) == 134976 and g[:12] == b'123-456-STD\0', 'card.gme: 134976 bytes, magic')
    check(g[0x10:0x15] == b'\0\0\x01\0\x01', 'card.gme: bytes 0x10..0x14')
    check(v['header_copies'](g) == (True, True), 'card.gme: header state and link copies match the card')
    check(g[0x0C:0x10] == bytes(4) and g[0x35:0x40] == bytes(11), 'card.gme: garbage fields zeroed')
    check(g[0x40:3904] == source[0x40:3904], 'card.gme: comments kept')

    for name, seed in (('card.vmp', bytes(range(20))), ('resigned.vmp', bytes(20))):
        d = rd(os.path.join(out, name))
        check(len(d) == 0x20080 and d[:4] == b'\0PMV' and v['u32'](d, 4) == 0x80, '%s: 131200 bytes, "\\0PMV", 0x80' % name)
        check(d[0x0C:0x20] == seed, '%s: seed %s' % (name, seed.hex()))
        check(v['signature'](d, 0x0C, 0x20) == d[0x20:0x34], '%s: signature valid' % name)
    nosig = rd(os.path.join(formats, 'vmp', 'suikoden2-nosig.vmp'))
    check(v['vmp_card'](rd(os.path.join(out, 'resigned.vmp'))) == v['vmp_card'](nosig), 'resigned.vmp: same card')

    d = rd(os.path.join(out, 'card.vgs'))
    check(len(d) == 64 + 131072 and d[:4] == b'VgsM', 'card.vgs: 131136 bytes, "VgsM"')

    # Saves.
    blocks = rd(os.path.join(formats, 'rawsave', 'suikoden2-BASLUS-00958GS2-7.srm'))
    name = 'BASLUS-00958GS2-7'
    p = rd(os.path.join(out, 'save.psv'))
    h = v['psv_fields'](p)
    check(h['magic'] == b'\0VSP' and h['zero4'] == bytes(4) and h['x38'] == 0x14 and h['type'] == 1, 'psv: magic, 0x38, type')
    check(h['offset'] == 0x84 and h['x48'] == 0x200 and h['x5c'] == 0x2000 and h['x60'] == 0x9003, 'psv: constants')
    check(h['size'] == len(blocks) and len(p) == 0x84 + len(blocks), 'psv: size')
    check(h['name'] == name and h['seed'] == bytes(range(20)), 'psv: name and seed')
    check(v['signature'](p, 0x08, 0x1C) == h['sig'], 'psv: signature valid')
    check(p[0x84:] == blocks, 'psv: payload')

    m = rd(os.path.join(out, 'save.mcs'))
    frame = psxcard.DirFrame(0, m[:128])
    check(frame.state == 0x51 and frame.checksum_ok and frame.next == 0xFFFF, 'mcs: first-block frame, checksum, no next')
    check(frame.size == len(blocks) and frame.name.decode() == name and m[128:] == blocks, 'mcs: size, name, payload')

    x = rd(os.path.join(out, 'save.mxd'))
    check(x[:54] == name.encode() + bytes(54 - len(name)) and x[54:] == blocks, 'save.mxd: 54-byte name header, payload')
    check(rd(os.path.join(out, 'save.srm')) == blocks, 'save.srm: the blocks alone')

    print('%d failed' % len(failures) if failures else 'all checks passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
