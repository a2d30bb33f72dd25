#!/usr/bin/env python3
"""Writes the page's font: the 256 code page 437 glyphs, 8 x 16 pixels each, as a script.

The glyphs come from PSF console fonts with a Unicode table, each glyph from the first font
that has it (Debian's console-setup-linux has Uni2-VGA16.psf.gz, by Dmitry Bolkhovityanov
under an MIT-style licence, which the output carries, and the public-domain
FullGreek-Fixed16.psf.gz); the block elements and the two pointers that neither has are
drawn here. Usage: font_table.py FONT.psf[.gz]... OUT.js
"""
import base64
import gzip
import struct
import sys

# Codes 1-31 and 127 show their graphic glyphs; 128-255 are the code page's own.
LOW = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
      "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def glyph_char(code):
    if code == 0 or code == 255:
        return " "
    if code < 32:
        return LOW[code - 1]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


def read_psf(path):
    data = open(path, "rb").read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        _, _, header, flags, count, size, height, width = struct.unpack("<8I", data[:32])
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        table = data[header + count * size:]
        chars = {}
        pos = 0
        for i in range(count):
            end = table.index(b"\xff", pos)
            entry = table[pos:end]
            pos = end + 1
            for seq in entry.split(b"\xfe")[:1]:
                for ch in seq.decode("utf-8", "replace"):
                    chars.setdefault(ch, i)
        return glyphs, chars, width, height
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        table = data[4 + count * height:]
        chars = {}
        i = pos = 0
        while i < count and pos + 1 < len(table):
            (u,) = struct.unpack("<H", table[pos:pos + 2])
            pos += 2
            if u == 0xFFFF:
                i += 1
            elif u != 0xFFFE:
                chars.setdefault(chr(u), i)
        return glyphs, chars, 8, height
    raise SystemExit(f"{path}: not a PSF font")


def pointer(right):
    rows = []
    for r in range(16):
        d = 7 - abs(r - 7) if 0 < r < 15 else -1  # widest at rows 7 and 8, 2 rows blank
        bits = 0 if d < 1 else (0xFF << (8 - d)) & 0xFF
        if not right:
            bits = int(f"{bits:08b}"[::-1], 2)
        rows.append(bits)
    return bytes(rows)


# Drawn glyphs: the half blocks, the dark shade and the two pointers.
DRAWN = {
    "\u2580": bytes([0xFF] * 8 + [0] * 8),
    "\u2584": bytes([0] * 8 + [0xFF] * 8),
    "\u258c": bytes([0xF0] * 16),
    "\u2590": bytes([0x0F] * 16),
    "\u2593": bytes([0xDD, 0x77] * 8),
    "\u25ba": pointer(True),
    "\u25c4": pointer(False),
}


def main():
    fonts = []
    for path in sys.argv[1:-1]:
        glyphs, chars, width, height = read_psf(path)
        if width != 8 or height != 16:
            raise SystemExit(f"{path}: {width}x{height} glyphs, 8x16 needed")
        fonts.append((glyphs, chars))
    out = bytearray()
    for code in range(256):
        ch = glyph_char(code)
        found = next((g[c[ch]][:16] for g, c in fonts if ch in c), DRAWN.get(ch))
        if found is None:
            raise SystemExit(f"no glyph for code {code} ({ch!r})")
        out += found
    with open(sys.argv[-1], "w") as f:
        f.write("// The code page 437 glyphs, 8 x 16 pixels, a byte a row (bit 7 leftmost), generated\n"
                "// by web/font_table.py from the console fonts Uni2-VGA16 and FullGreek-Fixed16 (public\n"
                "// domain). Uni2-VGA16:\n"
                "// Copyright (c) 2000, 2001 by Dmitry Bolkhovityanov. Permission is hereby granted,\n"
                "// free of charge, to any person obtaining a copy of this software and associated\n"
                "// documentation files (the \"Software\"), to deal in the Software without restriction,\n"
                "// including without limitation the rights to use, copy, modify, merge, publish,\n"
                "// distribute, sublicense, and/or sell copies of the Software, and to permit persons to\n"
                "// whom the Software is furnished to do so, subject to the following conditions: The\n"
                "// above copyright notice and this permission notice shall be included in all copies or\n"
                "// substantial portions of the Software. THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT\n"
                "// WARRANTY OF ANY KIND, EXPRESS OR IMPLIED.\n")
        f.write("var RGS_FONT = \"" + base64.b64encode(bytes(out)).decode() + "\";\n")
        # The glyph of each code as Unicode, for typed characters.
        glyphs = "".join(glyph_char(c) for c in range(256))
        f.write("var RGS_GLYPHS = \"" + glyphs.replace("\\", "\\\\").replace("\"", "\\\"") + "\";\n")


if __name__ == "__main__":
    main()
