#!/usr/bin/env python3
"""Makes the seed corpus and the dictionary of every fuzz target: small valid
files of each kind, drawn here with the asset tool's encoders or taken from
the demo game and the test fixtures, and the keywords of each format, taken
from the engine's own tables where it has them.

    python3 fuzz/make_seeds.py SOURCE_DIR OUT_DIR

writes OUT_DIR/seeds/<target>/* and OUT_DIR/dict/<target>.dict.
"""
import glob
import importlib.util
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile


def load_assets(source):
    loader_spec = importlib.util.spec_from_file_location('make_assets', os.path.join(source, 'tools', 'make_assets.py'))
    module = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(module)
    return module


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def bmp24_file(rows):
    """A 24-bit BMP: rows of (r, g, b) given top first, padded to 4 bytes."""
    height, width = len(rows), len(rows[0])
    pad = (4 - width * 3 % 4) % 4
    data = bytearray()
    for row in reversed(rows):
        for r, g, b in row:
            data += bytes((b, g, r))
        data += b'\0' * pad
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 54 + len(data), 0, 0, 54) + info + bytes(data)


def im1_plain(width, height):
    """An unpacked cache file for a 16-bit screen: the header (version 6,
    kind 1, size, data bytes, chroma key, run length 7, screen bytes 2), the
    pixels, the separator and an empty palette."""
    pixels = b''.join(struct.pack('<H', (x * 2047 + y * 31) & 0xFFFF) for y in range(height) for x in range(width))
    head = struct.pack('<HHHHHHBBB', 6, 1, width, height, len(pixels) & 0xFFFF, len(pixels) >> 16, 1, 7, 2)
    return head + pixels + b'\x0c' + b'\0' * 768


def jpeg_files(width, height):
    """Baseline and progressive JPEGs, colour and grey, made by cjpeg."""
    out = {}
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes((x * 255 // width, y * 255 // height, (x ^ y) & 255))
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, 'in.ppm')
        with open(ppm, 'wb') as f:
            f.write(b'P6\n%d %d\n255\n' % (width, height) + bytes(pixels))
        for name, args in (('base.jpg', []), ('progressive.jpg', ['-progressive']),
                           ('grey.jpg', ['-grayscale']), ('q10.jpg', ['-quality', '10'])):
            try:
                out[name] = subprocess.run(['cjpeg'] + args + [ppm], check=True, capture_output=True).stdout
            except (OSError, subprocess.CalledProcessError):
                pass
    return out


def pk3_members(source, suffix):
    with zipfile.ZipFile(os.path.join(source, 'games', 'demo', 'demo.pk3')) as z:
        return {os.path.basename(n): z.read(n) for n in z.namelist() if n.endswith(suffix)}


SOURCE = '.'


def files(pattern_list):
    out = {}
    for pattern in pattern_list:
        for path in sorted(glob.glob(pattern, recursive=True)):
            if os.path.isfile(path) and os.path.getsize(path) <= 64 * 1024:
                out[os.path.relpath(path, SOURCE).replace('/', '_')[-60:]] = read(path)
    return out


def small_zip(method):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w', method) as z:
        z.writestr('a.txt', 'hello\n')
        z.writestr('sub/b.csv', 'name,value\nx,1\n' * 4)
        z.writestr('sub/', '')
    return buffer.getvalue()


def seeds(source, assets):
    demo = os.path.join(source, 'games', 'demo')
    tests = os.path.join(source, 'tests')
    palette = [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0)]
    rows = [[(x + y) % 4 for x in range(7)] for y in range(5)]
    s = {}
    s['propfile'] = files([demo + '/*.p', tests + '/games/*/*.p', tests + '/games/*/*/*.p'])
    s['propfile'].update(pk3_members(source, '.gl.p'))
    s['propfile']['inline.p'] = (b'{ X = 1; Y = $10; Hidden = true; TextID = Mangle("t");\n'
                                 b'  ChildID = { Line("l") { X2 = 3; Color = #ff00; }, '
                                 b'GuiAnimation("a") { Width = 4; /* c */ } }; }\n')
    s['qz'] = files([demo + '/*.qz', tests + '/games/**/*.qz', tests + '/script/corpus.qz'])
    s['qz'].update(pk3_members(source, '.qz'))
    s['qz']['loop.qz'] = (b'{\n@BOOT\n{\n    int i;\n    str s;\n    i = 0;\n    while (i < 10) {\n'
                          b'        s = StrFormatStr("%d", i);\n        i++;\n    }\n'
                          b'    while (1) { i = i + 1; }\n}\n}\n')
    s['pcx'] = files([demo + '/*.pcx', demo + '/button/*.pcx'])
    s['pcx']['small.pcx'] = assets.pcx_file(rows, palette)
    s['pcx'].update({k: v for k, v in pk3_members(source, '.pcx').items()})
    s['bmp'] = {'rle8.bmp': assets.bmp_rle8_file(rows, palette),
                'rgb24.bmp': bmp24_file([[(x * 40, y * 50, 128) for x in range(5)] for y in range(3)]),
                'title.bmp': read(os.path.join(demo, 'title.bmp'))}
    s['jpeg'] = jpeg_files(17, 9)
    s['wav'] = files([demo + '/sound/*.wav'])
    s['wav']['short.wav'] = assets.wav_file([0, 1000, -1000, 32767, -32768] * 8)
    s['csv'] = files([demo + '/world/*.csv'])
    s['csv']['small.csv'] = b'name,value,"quoted, text"\na,1,"x ""y"""\nb,2,\n'
    s['strlist'] = {'list.p': b'{ Size = 256; Duplicate = 0; Indexed = 1;\n  List = { "alpha", "beta", "gamma" }; }\n',
                    'plain.p': b'{ List = { "one" }; }\n'}
    s['ini'] = files([demo + '/*.ini', tests + '/games/*/*.ini'])
    s['ini']['small.ini'] = b'[section]\ncodeMaxInstr = 100\na=1\n; comment\nkey = -5\n'
    s['textfont'] = {'font.pcx': assets.textfont_pcx(), 'font_small.pcx': assets.textfont_pcx('ab', 2)}
    s['im1'] = {'plain.im1': im1_plain(4, 3), 'wide.im1': im1_plain(17, 1)}
    s['strtable'] = {'table.txt': b'first text\nsecond\\ntext\n\nlast\n',
                     'page.txt': b'##CODEPAGE:3\nthree\n'}
    s['cmd'] = files([demo + '/*.cfg', tests + '/games/*/*.cfg'])
    s['cmd']['small.cfg'] = b'set value 3\nbind a "set value 4"\n// comment\nseta name "x y"\nexec other.cfg\n'
    s['dirlist'] = {'dirlist.txt': b'a.pcx|12345|100\nsub|1|2\nb.im1|0|0\n'}
    s['zip'] = {'demo.pk3': read(os.path.join(demo, 'demo.pk3')), 'stored.zip': small_zip(zipfile.ZIP_STORED),
                'deflated.zip': small_zip(zipfile.ZIP_DEFLATED)}
    s['tilemap'] = files([demo + '/world/*.tm.p'])
    s['tilemap'].update(pk3_members(source, '.tm.p'))
    s['input'] = {'replay.txt': b'# a replay\n1 move 10 20\n2 press A\n3 down LEFTSHIFT\n4 up LEFTSHIFT\n'
                                b'5 type Hello, world\n6 command set value 3\n'}
    s['http'] = {'ok.txt': b'HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello',
                 'lf.txt': b'HTTP/1.1 404 Not Found\n\nmissing\n',
                 'header_only.txt': b'HTTP/1.0 204 No Content\r\n\r\n',
                 'no_end.txt': b'HTTP/1.0 200 OK\r\nX: y\r\n'}
    return s


def words(text_pattern, paths):
    out = set()
    for path in paths:
        with open(path, encoding='latin-1') as f:
            out.update(re.findall(text_pattern, f.read()))
    return out


def dictionaries(source):
    def src(*patterns):
        return [p for pattern in patterns for p in glob.glob(os.path.join(source, pattern))]

    props = words(r'\.pdName = "(\w+)"', src('*/*.cpp'))
    types = words(r'ResType(?:FindOrCreate|Create)\(\s*"(\w+)"', src('*/*.cpp'))
    consts = words(r'\{"([A-Z_][A-Z0-9_]*)",', src('*/*.cpp'))
    functions = words(r'\{"([A-Z][A-Za-z0-9]+)", Fn', src('script/registry.cpp'))
    commands = words(r'\{"(\w+)", Cmd\w+\}', src('console/command_builtin.cpp'))
    labels = words(r'"(@[A-Za-z]+)"', src('script/*.cpp'))
    punct = ['{', '}', '=', ';', '(', ')', ',', '"', '""', '//', '/*', '*/', '\n', '\r\n', '$', '#', '|', ':']
    d = {}
    d['propfile'] = sorted(props | types | consts) + punct + ['Mangle(', 'true', 'false', 'yes', 'no']
    d['strlist'] = ['List', 'Size', 'Count', 'Duplicate', 'Indexed'] + punct
    d['tilemap'] = sorted(props | types | consts) + punct
    d['qz'] = sorted(functions | labels) + punct + [
        'int', 'float', 'str', 'resid', 'stop', 'NULL', 'TRUE', 'FALSE', 'YES', 'RES_INVALID', '`0', 'if', 'else', 'while', 'for', 'do', 'return', 'break', 'continue',
        'SELF', 'BLOCK_CMD', '++', '--', '==', '!=', '<=', '>=', '&&', '||', '->',
        '[', ']', '+=', '-=', 'LOG_BOOT']
    d['cmd'] = sorted(commands) + ['"', ';', '\n', '//', 'seta', 'set', 'bind', 'exec', 'autoexec.cfg']
    d['input'] = ['move', 'down', 'up', 'press', 'type', 'command', '#', 'LEFTSHIFT', 'A', 'TILDE', 'SPACE',
                  'MOUSE1', '\n']
    d['csv'] = [',', '"', '""', '\n', '\r\n', 'name']
    d['ini'] = ['[', ']', '=', ';', '\n', 'codeMaxInstr', 'key']
    d['strtable'] = ['##CODEPAGE:', '\\n', '\\t', '\\\\', '\n']
    d['dirlist'] = ['|', '\n', 'dirlist.txt', '.im1', '.pcx']
    d['pcx'] = ['\x0a\x05\x01\x08', '\x0c', '\xc1', '\xff']
    d['bmp'] = ['BM', '\x28\x00\x00\x00', '\x18\x00', '\x08\x00', '\x01\x00\x00\x00', '\x00\x00', '\x00\x01',
                '\x00\x02']
    d['jpeg'] = ['\xff\xd8', '\xff\xd9', '\xff\xc0', '\xff\xc2', '\xff\xc4', '\xff\xdb', '\xff\xda', '\xff\xdd',
                 '\xff\xe0', 'JFIF\x00']
    d['wav'] = ['RIFF', 'WAVE', 'fmt ', 'data', 'LIST', '\x01\x00', '\x10\x00', '\x08\x00', '\x22\x56\x00\x00']
    d['zip'] = ['PK\x03\x04', 'PK\x01\x02', 'PK\x05\x06', '\x08\x00', '\x00\x00']
    d['http'] = ['HTTP/1.0 ', 'HTTP/1.1 ', '200 OK', '\r\n', '\r\n\r\n', '\n\n', '\n\r\n\r', 'Content-Length: ',
                  'Transfer-Encoding: chunked', 'Connection: close', '\x00']
    d['textfont'] = d['pcx']
    d['im1'] = ['\x06', '\x0c']
    return d


def quote(word):
    out = ''
    for ch in word:
        if ch == '"' or ch == '\\' or not (32 <= ord(ch) < 127):
            out += '\\x%02X' % (ord(ch) & 0xFF)
        else:
            out += ch
    return '"%s"' % out


def main():
    global SOURCE
    source, out = sys.argv[1], sys.argv[2]
    SOURCE = source
    assets = load_assets(source)
    for target, items in seeds(source, assets).items():
        directory = os.path.join(out, 'seeds', target)
        os.makedirs(directory, exist_ok=True)
        for name, data in items.items():
            with open(os.path.join(directory, name), 'wb') as f:
                f.write(data)
    os.makedirs(os.path.join(out, 'dict'), exist_ok=True)
    for target, entries in dictionaries(source).items():
        with open(os.path.join(out, 'dict', target + '.dict'), 'w') as f:
            for word in dict.fromkeys(entries):
                if word:
                    f.write(quote(word) + '\n')


if __name__ == '__main__':
    main()
