#!/usr/bin/env python3
"""Makes the pictures of the demo game and of the engine's test fixtures in
the engine's own formats: the default palette and cursor, the demo's textfont
sheet, its title picture and its button, its sounds, and the pictures of the GUI layer, buttons and editor fixtures. Every pixel is drawn here; run from the source
tree's root (or give it as the first argument) to rewrite the files:

    python3 tools/make_assets.py

The demo's level content is packed into games/demo/demo.pk3 from the level
pictures drawn here and the files under tools/demo_pk3. With --check the
script only compares (archives by their members) and exits 1 when a file in
the tree is out of date; the test suite runs it so.
"""
import io
import math
import os
import struct
import sys
import zipfile

# ---- colours ----

MAGENTA = (255, 0, 255)   # the engine's transparent key
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREEN = (0, 255, 0)       # textfont band markers
BLUE = (0, 0, 255)        # textfont glyph separators

CUBE_LEVELS = (0, 48, 96, 159, 207, 255)


def default_palette():
    """256 colours that survive the engine's palette rounding unchanged (a
    component below 128 has its low 3 bits clear, one above has them set):
    a 6 x 6 x 6 colour cube at indexes 0-215 (black first, the key colour
    magenta at 185, pure green, blue and white among them), then greys."""
    colours = [(r, g, b) for r in CUBE_LEVELS for g in CUBE_LEVELS for b in CUBE_LEVELS]
    greys = [v for v in range(8, 128, 8)] + [v for v in range(135, 255, 8)]
    colours += [(v, v, v) for v in greys]
    colours = colours[:255]
    while len(colours) < 255:
        colours.append(BLACK)
    colours.append(WHITE)
    return colours


# ---- PCX ----

def pcx_encode_line(line):
    out = bytearray()
    i = 0
    while i < len(line):
        n = 1
        while i + n < len(line) and line[i + n] == line[i] and n < 63:
            n += 1
        if n == 1 and line[i] < 192:
            out.append(line[i])
        else:
            out += bytes((0xC0 | n, line[i]))
        i += n
    return out


def pcx_file(rows, palette):
    """An 8-bit PCX file: rows of palette indexes, and up to 256 colours."""
    height, width = len(rows), len(rows[0])
    bytes_per_line = width + (width & 1)
    header = bytearray(128)
    header[0:4] = bytes((10, 5, 1, 8))
    struct.pack_into('<HHHHHH', header, 4, 0, 0, width - 1, height - 1, 72, 72)
    header[65] = 1
    struct.pack_into('<HH', header, 66, bytes_per_line, 1)
    body = bytearray()
    for row in rows:
        body += pcx_encode_line(list(row) + [0] * (bytes_per_line - width))
    pal = bytearray()
    for i in range(256):
        pal += bytes(palette[i] if i < len(palette) else BLACK)
    return bytes(header) + bytes(body) + b'\x0c' + bytes(pal)


# ---- BMP ----

def bmp_rle8_file(rows, palette):
    """An 8-bit RLE8 BMP: rows given top first, runs of at most 255, every
    row closed by an end-of-line escape."""
    height, width = len(rows), len(rows[0])
    code = bytearray()
    for row in reversed(rows):
        i = 0
        while i < width:
            n = 1
            while i + n < width and row[i + n] == row[i] and n < 255:
                n += 1
            code += bytes((n, row[i]))
            i += n
        code += b'\x00\x00'   # end of line
    colours = bytearray()
    for r, g, b in palette:
        colours += bytes((b, g, r, 0))
    offset = 54 + len(colours)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 1, len(code), 2835, 2835,
                       len(palette), 0)
    head = b'BM' + struct.pack('<IHHI', offset + len(code), 0, 0, offset)
    return head + info + bytes(colours) + bytes(code)


# ---- pictures ----

CURSOR = [
    "B..........",
    "BB.........",
    "BWB........",
    "BWWB.......",
    "BWWWB......",
    "BWWWWB.....",
    "BWWWWWB....",
    "BWWWWWWB...",
    "BWWWWWWWB..",
    "BWWWWWWWWB.",
    "BWWWWWWWWWB",
    "BWWWWWBBBBB",
    "BWWBWWB....",
    "BWB.BWWB...",
    "BB..BWWB...",
    "B....BWWB..",
    ".....BWWB..",
    "......BB...",
]


def cursor_pcx():
    """The arrow: black outline, white inside, the rest the key colour."""
    index = {'.': 0, 'B': 1, 'W': 2}
    rows = [[index[c] for c in row] for row in CURSOR]
    return pcx_file(rows, [MAGENTA, BLACK, WHITE])


def palette_pcx():
    """Every palette entry once, 16 x 16, with the default palette."""
    rows = [[y * 16 + x for x in range(16)] for y in range(16)]
    return pcx_file(rows, default_palette())


# Glyphs of 9 rows: capitals and digits on rows 0-6, the small letters'
# bodies on rows 2-6, descenders on rows 7-8. '#' is ink.
GLYPH_ROWS = 9
GLYPHS = {
    'A': ".###. #...# #...# ##### #...# #...# #...#",
    'B': "####. #...# #...# ####. #...# #...# ####.",
    'C': ".###. #...# #.... #.... #.... #...# .###.",
    'D': "####. #...# #...# #...# #...# #...# ####.",
    'E': "##### #.... #.... ####. #.... #.... #####",
    'F': "##### #.... #.... ####. #.... #.... #....",
    'G': ".###. #...# #.... #.### #...# #...# .####",
    'H': "#...# #...# #...# ##### #...# #...# #...#",
    'I': "### .#. .#. .#. .#. .#. ###",
    'J': "..### ...#. ...#. ...#. ...#. #..#. .##..",
    'K': "#...# #..#. #.#.. ##... #.#.. #..#. #...#",
    'L': "#.... #.... #.... #.... #.... #.... #####",
    'M': "#...# ##.## #.#.# #.#.# #...# #...# #...#",
    'N': "#...# #...# ##..# #.#.# #..## #...# #...#",
    'O': ".###. #...# #...# #...# #...# #...# .###.",
    'P': "####. #...# #...# ####. #.... #.... #....",
    'Q': ".###. #...# #...# #...# #.#.# #..#. .##.#",
    'R': "####. #...# #...# ####. #.#.. #..#. #...#",
    'S': ".#### #.... #.... .###. ....# ....# ####.",
    'T': "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",
    'U': "#...# #...# #...# #...# #...# #...# .###.",
    'V': "#...# #...# #...# #...# #...# .#.#. ..#..",
    'W': "#...# #...# #...# #.#.# #.#.# ##.## #...#",
    'X': "#...# #...# .#.#. ..#.. .#.#. #...# #...#",
    'Y': "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",
    'Z': "##### ....# ...#. ..#.. .#... #.... #####",
    'a': "..... ..... .###. ....# .#### #...# .####",
    'b': "#.... #.... ####. #...# #...# #...# ####.",
    'c': "..... ..... .###. #.... #.... #.... .###.",
    'd': "....# ....# .#### #...# #...# #...# .####",
    'e': "..... ..... .###. #...# ##### #.... .###.",
    'f': "..## .#.. ###. .#.. .#.. .#.. .#..",
    'g': "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    'h': "#.... #.... ####. #...# #...# #...# #...#",
    'i': "# . # # # # #",
    'j': "..# ... ..# ..# ..# ..# ..# ..# ##.",
    'k': "#... #... #..# #.#. ##.. #.#. #..#",
    'l': "#. #. #. #. #. #. .#",
    'm': "..... ..... ####. #.#.# #.#.# #.#.# #.#.#",
    'n': "..... ..... ####. #...# #...# #...# #...#",
    'o': "..... ..... .###. #...# #...# #...# .###.",
    'p': "..... ..... ####. #...# #...# #...# ####. #.... #....",
    'q': "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    'r': "..... ..... #.##. ##..# #.... #.... #....",
    's': "..... ..... .#### #.... .###. ....# ####.",
    't': ".#.. .#.. ###. .#.. .#.. .#.. ..##",
    'u': "..... ..... #...# #...# #...# #...# .####",
    'v': "..... ..... #...# #...# #...# .#.#. ..#..",
    'w': "..... ..... #...# #...# #.#.# #.#.# .#.#.",
    'x': "..... ..... #...# .#.#. ..#.. .#.#. #...#",
    'y': "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    'z': "..... ..... ##### ...#. ..#.. .#... #####",
    '1': "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",
    '2': ".###. #...# ....# ...#. ..#.. .#... #####",
    '3': "####. ....# ....# .###. ....# ....# ####.",
    '4': "...#. ..##. .#.#. #..#. ##### ...#. ...#.",
    '5': "##### #.... ####. ....# ....# #...# .###.",
    '6': ".###. #.... #.... ####. #...# #...# .###.",
    '7': "##### ....# ...#. ..#.. .#... .#... .#...",
    '8': ".###. #...# #...# .###. #...# #...# .###.",
    '9': ".###. #...# #...# .#### ....# ....# .###.",
    '0': ".###. #...# #..## #.#.# ##..# #...# .###.",
    '!': "# # # # # . #",
    '@': ".###. #...# #.### #.#.# #.### #.... .###.",
    '#': ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",
    '$': "..#.. .#### #.#.. .###. ..#.# ####. ..#..",
    '%': "##..# ##..# ...#. ..#.. .#... #..## #..##",
    '^': "..#.. .#.#. #...# ..... ..... ..... .....",
    '&': ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",
    '*': "..... #.#.# .###. ##### .###. #.#.# .....",
    '(': "..# .#. #.. #.. #.. .#. ..#",
    ')': "#.. .#. ..# ..# ..# .#. #..",
    '`': "#. .# .. .. .. .. ..",
    '~': "..... ..... .#... #.#.# ...#. ..... .....",
    '-': ".... .... .... #### .... .... ....",
    '_': "..... ..... ..... ..... ..... ..... ..... #####",
    '=': "..... ..... ##### ..... ##### ..... .....",
    '+': "..... ..#.. ..#.. ##### ..#.. ..#.. .....",
    '[': "### #.. #.. #.. #.. #.. ###",
    '{': "..## .#.. .#.. #... .#.. .#.. ..##",
    ']': "### ..# ..# ..# ..# ..# ###",
    '}': "##.. ..#. ..#. ...# ..#. ..#. ##..",
    '\\': "#.... #.... .#... ..#.. ...#. ....# ....#",
    '|': "# # # # # # # #",
    ';': ".. .. .# .. .. .# .# #.",
    ':': ". . # . . # .",
    "'": "# # . . . . .",
    '"': "#.# #.# ... ... ... ... ...",
    ',': ".. .. .. .. .. .# .# #.",
    '<': "...# ..#. .#.. #... .#.. ..#. ...#",
    '.': ". . . . . . #",
    '>': "#... .#.. ..#. ...# ..#. .#.. #...",
    '/': "....# ....# ...#. ..#.. .#... #.... #....",
    '?': ".###. #...# ....# ...#. ..#.. ..... ..#..",
    ' ': "... ... ...",
    '\xe9': "...#. ..#.. .###. #...# ##### #.... .###.",
    '\xe2': "..#.. .#.#. .###. ....# .#### #...# .####",
    '\xe4': ".#.#. ..... .###. ....# .#### #...# .####",
    '\xe0': ".#... ..#.. .###. ....# .#### #...# .####",
    '\xe7': "..... ..... .###. #.... #.... #.... .###. ..#.. .##..",
    '\xea': "..#.. .#.#. .###. #...# ##### #.... .###.",
    '\xeb': ".#.#. ..... .###. #...# ##### #.... .###.",
    '\xe8': ".#... ..#.. .###. #...# ##### #.... .###.",
}

# The engine's default glyph order (103 glyphs).
DEFAULT_GLYPHS = ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"
                  "!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? \xe9\xe2\xe4\xe0\xe7\xea\xeb\xe8")


def glyph_rows(character):
    rows = GLYPHS[character].split()
    width = len(rows[0])
    assert all(len(r) == width for r in rows), repr(character)
    rows += ['.' * width] * (GLYPH_ROWS - len(rows))
    return [r + '.' for r in rows]   # one column of space after each glyph


def textfont_pcx(glyphs=DEFAULT_GLYPHS, per_band=20):
    """A glyph sheet: a green row above and below each band of glyphs, a blue
    column after each glyph, the background the key colour and the ink white."""
    KEY, INK, MARK_ROW, MARK_COLUMN = 0, 1, 2, 3
    bands = [glyphs[i:i + per_band] for i in range(0, len(glyphs), per_band)]
    band_rows = []
    for band in bands:
        rows = [[] for _ in range(GLYPH_ROWS)]
        for character in band:
            for y, row in enumerate(glyph_rows(character)):
                rows[y] += [INK if c == '#' else KEY for c in row] + [MARK_COLUMN]
        band_rows.append(rows)
    width = max(len(rows[0]) for rows in band_rows)
    sheet = [[MARK_ROW] * width]
    for rows in band_rows:
        sheet += [row + [MARK_COLUMN] * (width - len(row)) for row in rows]
        sheet.append([MARK_ROW] * width)
    return pcx_file(sheet, [MAGENTA, WHITE, GREEN, BLUE])


def title_bmp():
    """The demo's title picture: a framed panel with a vertical sweep of
    colours, as an RLE8 bitmap."""
    width, height = 320, 96
    sweep = [(0, 48, 96), (0, 96, 159), (48, 96, 207), (96, 159, 207), (159, 207, 255)]
    palette = [BLACK, WHITE, (207, 159, 0)] + sweep
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            edge = min(x, y, width - 1 - x, height - 1 - y)
            if edge < 2:
                row.append(2)
            elif edge < 3:
                row.append(0)
            else:
                row.append(3 + min(4, (y - 3) * 5 // (height - 6)))
        rows.append(row)
    return bmp_rle8_file(rows, palette)


def glow_frames():
    """The two frames of the GUI layer fixture's animation, 24 x 16: green,
    then red, each with corners of the key colour."""
    frames = []
    for colour in (GREEN, (255, 0, 0)):
        rows = []
        for y in range(16):
            rows.append([0 if y in (0, 15) and x in (0, 23) else 1 for x in range(24)])
        frames.append(pcx_file(rows, [MAGENTA, colour]))
    return frames


def button_frames():
    """The two frames of the demo's start button, 96 x 32: a blue panel with
    a white frame, then the same panel lit in amber."""
    frames = []
    for panel in ((0, 96, 159), (207, 159, 0)):
        rows = []
        for y in range(32):
            rows.append([1 if min(x, y, 95 - x, 31 - y) < 2 else 2 for x in range(96)])
        frames.append(pcx_file(rows, [MAGENTA, WHITE, panel]))
    return frames


def panel_pcx(width, height, colour):
    """A plain panel with a one-pixel white frame."""
    rows = [[1 if min(x, y, width - 1 - x, height - 1 - y) < 1 else 2 for x in range(width)]
            for y in range(height)]
    return pcx_file(rows, [MAGENTA, WHITE, colour])


def button_fixture_pictures():
    """The pictures of the buttons fixture: a button's up, down and lit
    panels, a radio button's off and on, and the text cursors of both modes."""
    return {
        'button/up.pcx': panel_pcx(40, 20, (0, 0, 160)),
        'button/down.pcx': panel_pcx(40, 20, (160, 0, 0)),
        'button/lit.pcx': panel_pcx(40, 20, (0, 160, 0)),
        'radio/off.pcx': panel_pcx(20, 20, (64, 64, 64)),
        'radio/on.pcx': panel_pcx(20, 20, (255, 255, 0)),
        'insert_cursor.pcx': pcx_file([[1, 1]] * 12, [MAGENTA, (255, 128, 0)]),
        'overwrite_cursor.pcx': pcx_file([[1, 1]] * 12, [MAGENTA, (0, 255, 255)]),
    }


def frame_pcx(width, height):
    """A one-pixel white frame around the key colour, which lets what lies
    under the picture show through."""
    rows = [[1 if min(x, y, width - 1 - x, height - 1 - y) < 1 else 0 for x in range(width)]
            for y in range(height)]
    return pcx_file(rows, [MAGENTA, WHITE])


def arrow_pcx(size, down, colour):
    """A square button with a white frame and a white triangle pointing up
    or down."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            tip = size - 1 - y if down else y
            inside = 3 <= tip < size - 3 and abs(2 * x - (size - 1)) <= 2 * (tip - 3)
            row.append(1 if min(x, y, size - 1 - x, size - 1 - y) < 1 or inside else 2)
        rows.append(row)
    return pcx_file(rows, [MAGENTA, WHITE, colour])


def demo_option_pictures():
    """The demo's options screen: the frame of the name field and of the list
    of levels, the parts of the list's scroll bar, and the text cursors of
    both modes (a thin bar for insert, a block for overwrite)."""
    return {
        'button/field.pcx': panel_pcx(256, 32, (24, 24, 48)),
        'button/list.pcx': frame_pcx(256, 48),
        'button/thumb.pcx': panel_pcx(12, 12, (0, 96, 159)),
        'button/scroll_up.pcx': arrow_pcx(12, False, (0, 48, 96)),
        'button/scroll_down.pcx': arrow_pcx(12, True, (0, 48, 96)),
        'overwrite_cursor.pcx': pcx_file([[1, 1]] * 10, [MAGENTA, WHITE]),
        'insert_cursor.pcx': pcx_file([[1] * 6] * 10, [MAGENTA, (207, 159, 0)]),
    }
# ---- sounds ----

def wav_file(samples, rate=22050):
    """A 16-bit mono PCM WAV file of the given sample values."""
    data = b''.join(struct.pack('<h', max(-32768, min(32767, v))) for v in samples)
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 2, 2, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    return b'RIFF' + struct.pack('<I', len(body)) + body


def click_wav():
    """The demo's button click: 25 ms of a 2 kHz tone that dies away fast."""
    rate, count = 22050, 551
    return wav_file([int(round(12000 * math.exp(-i / 90.0) * math.sin(2 * math.pi * 2000 * i / rate)))
                     for i in range(count)])


def collision_wav():
    """The demo's collision thump: 90 ms of a falling 180-90 Hz tone with a
    little grit, fading out."""
    rate, count = 22050, 1985
    samples, phase = [], 0.0
    for i in range(count):
        phase += 2 * math.pi * (180 - 90 * i / count) / rate
        grit = ((i * 7919) % 61 - 30) * 40
        samples.append(int(round((14000 * math.sin(phase) + grit) * (1 - i / count))))
    return wav_file(samples)
def world_tiles():
    """The demo level's tile sheet: a strip of 32 x 32 cells, ground (earth
    under a grass edge), brick, a slope rising to the right and one falling
    to the right, each with its upper half in the key colour."""
    earth, grass, brick, mortar = (159, 96, 48), (0, 159, 0), (207, 48, 0), (207, 207, 207)
    palette = [MAGENTA, earth, grass, brick, mortar]
    rows = []
    for y in range(32):
        rows.append([2 if y < 6 else 1 for x in range(32)])
    for y in range(32):
        offset = 0 if (y // 8) % 2 == 0 else 8
        rows.append([4 if y % 8 == 7 or (x + offset) % 16 == 15 else 3 for x in range(32)])
    for y in range(32):
        rows.append([0 if x + y < 31 else (2 if x + y < 37 else 1) for x in range(32)])
    for y in range(32):
        rows.append([0 if (31 - x) + y < 31 else (2 if (31 - x) + y < 37 else 1) for x in range(32)])
    return pcx_file(rows, palette)


def world_actor(width, height, body, face):
    """An actor picture: a rounded body with two eyes, corners in the key colour."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            corner = min(x, width - 1 - x) + min(y, height - 1 - y) < 3
            eye = y == height // 3 and x in (width // 3, width - 1 - width // 3)
            row.append(0 if corner else (2 if eye else 1))
        rows.append(row)
    return pcx_file(rows, [MAGENTA, body, face])


# ---- the demo's archive ----

PK3_SOURCE = 'tools/demo_pk3'
PK3_TIME = (2026, 12, 1, 0, 0, 0)


def demo_pk3(root):
    """The demo's level content as one archive: the level pictures drawn
    here and every file under tools/demo_pk3, in name order, deflated, all
    with one time stamp so that the same content packs to the same bytes."""
    members = {
        'world/tiles.pcx': world_tiles(),
        'world/player.pcx': world_actor(16, 24, (0, 96, 207), WHITE),
        'world/blob.pcx': world_actor(16, 16, (207, 159, 0), BLACK),
    }
    source = os.path.join(root, PK3_SOURCE)
    for directory, _, files in os.walk(source):
        for name in files:
            full = os.path.join(directory, name)
            with open(full, 'rb') as f:
                members[os.path.relpath(full, source).replace(os.sep, '/')] = f.read()
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w') as archive:
        for name in sorted(members):
            info = zipfile.ZipInfo(name, PK3_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, members[name])
    return out.getvalue()


def zip_members(data):
    """An archive's members by name, for comparing content rather than
    compressed bytes."""
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


def assets(root):
    """Every generated file by its path under the source tree."""
    files = {}
    cursor, palette = cursor_pcx(), palette_pcx()
    for directory in ('games/demo', 'tests/games/default'):
        files[directory + '/default_cursor.pcx'] = cursor
        files[directory + '/default_palette.pcx'] = palette
    files['games/demo/font/default_aliased.pcx'] = textfont_pcx()
    files['games/demo/title.bmp'] = title_bmp()
    for i, frame in enumerate(button_frames(), 1):
        files['games/demo/button/button%d.pcx' % i] = frame
    for path, data in demo_option_pictures().items():
        files['games/demo/' + path] = data
    files['games/demo/sound/click.wav'] = click_wav()
    files['games/demo/sound/collision.wav'] = collision_wav()
    files['games/demo/demo.pk3'] = demo_pk3(root)
    layer = 'tests/games/gui_layer/'
    files[layer + 'font/default_aliased.pcx'] = textfont_pcx()
    for i, frame in enumerate(glow_frames(), 1):
        files[layer + 'anim/glow%d.pcx' % i] = frame
    buttons = 'tests/games/buttons/'
    files[buttons + 'font/default_aliased.pcx'] = textfont_pcx()
    for path, data in button_fixture_pictures().items():
        files[buttons + path] = data
    editor = 'tests/games/editor/'
    files[editor + 'font/default_aliased.pcx'] = textfont_pcx()
    files[editor + 'font/spare.pcx'] = textfont_pcx()
    for path in ('insert_cursor.pcx', 'overwrite_cursor.pcx'):
        files[editor + path] = button_fixture_pictures()[path]
    return files


def check(root, files):
    """Whether the files in the tree are what this script makes (archives
    by their members); prints each one that differs."""
    stale = []
    for path, data in sorted(files.items()):
        try:
            with open(os.path.join(root, path), 'rb') as f:
                have = f.read()
        except OSError:
            stale.append(path + ' (missing)')
            continue
        same = zip_members(have) == zip_members(data) if path.endswith('.pk3') else have == data
        if not same:
            stale.append(path)
    for path in stale:
        print('out of date: %s' % path)
    if stale:
        print('run python3 tools/make_assets.py to remake them')
    return not stale


def write(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)
    print('wrote %s (%d bytes)' % (path, len(data)))


def main():
    args = sys.argv[1:]
    checking = '--check' in args
    args = [a for a in args if a != '--check']
    root = args[0] if args else '.'
    files = assets(root)
    if checking:
        sys.exit(0 if check(root, files) else 1)
    for path, data in sorted(files.items()):
        write(root, path, data)


if __name__ == '__main__':
    main()
