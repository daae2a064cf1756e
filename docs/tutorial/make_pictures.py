#!/usr/bin/env python3
"""Draws the pictures and the sound of the tutorial game "Catch" and writes
them into a game directory (default: docs/tutorial/game beside this script):

    python3 make_pictures.py [GAMEDIR]

ground.bmp, star.bmp and paddle.bmp are 24-bit uncompressed BMP files, the
kind any paint program saves; pure magenta (255, 0, 255) is see-through.
catch.wav is a short 16-bit mono PCM tone. With --check nothing is written
and the script fails when a file in GAMEDIR differs from what it draws.
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)


def bmp24(width, height, colour_at):
    """A 24-bit BMP; colour_at(x, y) gives (red, green, blue), y = 0 at the top."""
    pitch = (width * 3 + 3) & ~3          # every row is padded to 4 bytes
    pixels = bytearray()
    for y in reversed(range(height)):     # BMP rows are stored bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = colour_at(x, y)
            row += bytes((b, g, r))       # blue, green, red
        pixels += row + bytes(pitch - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54)
    return head + info + bytes(pixels)


def ground(x, y):
    """A strip of grass with a lighter top edge, 640 x 24."""
    return (96, 207, 96) if y < 4 else (0, 96, 48)


def star(x, y):
    """A yellow diamond on the see-through colour, 24 x 24."""
    return (255, 207, 0) if abs(x - 11.5) + abs(y - 11.5) <= 12 else MAGENTA


def paddle(x, y):
    """A white bar with rounded ends, 96 x 16."""
    if (x < 8 or x > 87) and math.hypot(min(abs(x - 8), abs(x - 87)), y - 7.5) > 8:
        return MAGENTA
    return (255, 255, 255)


def wav(frequency, milliseconds, rate=22050):
    """A tone that dies away: 16-bit mono PCM."""
    count = rate * milliseconds // 1000
    samples = [int(12000 * math.sin(2 * math.pi * frequency * i / rate) * (1 - i / count))
               for i in range(count)]
    data = b''.join(struct.pack('<h', v) for v in samples)
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 2, 2, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    return b'RIFF' + struct.pack('<I', len(body)) + body


def files():
    return {
        'ground.bmp': bmp24(640, 24, ground),
        'star.bmp': bmp24(24, 24, star),
        'paddle.bmp': bmp24(96, 16, paddle),
        'catch.wav': wav(880, 60),
    }


def main():
    args = [a for a in sys.argv[1:] if a != '--check']
    checking = len(args) != len(sys.argv) - 1
    game = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'game')
    stale = []
    for name, data in sorted(files().items()):
        path = os.path.join(game, name)
        if checking:
            try:
                with open(path, 'rb') as f:
                    if f.read() == data:
                        continue
            except OSError:
                pass
            stale.append(path)
            continue
        with open(path, 'wb') as f:
            f.write(data)
        print('wrote %s (%d bytes)' % (path, len(data)))
    for path in stale:
        print('out of date: %s (run python3 docs/tutorial/make_pictures.py)' % path)
    sys.exit(1 if stale else 0)


if __name__ == '__main__':
    main()
