#!/usr/bin/env python3
"""Draws the client's built-in images (message-box icons, the brand window icons, the splash, the
tree menu's arrows, the tool bar buttons' backgrounds, the watermark of the wait dialogs, the standard
buttons' faces).

The images are the project's own: simple shapes computed pixel by pixel, four samples per pixel for
smooth edges. Written as 24-bit BMP, 32-bit PNG or baseline JPEG, by file extension.

    gen_images.py <output folder>
    gen_images.py --icons <output folder>   the program's icon for the desktop, at the usual sizes,
                                            as <size>x<size>/apps/lumenfront.png (a hicolor tree)
"""
import math
import os
import struct
import sys
import zlib


def blend(dst, src, a):
    return tuple(int(round(d * (1 - a) + s * a)) for d, s in zip(dst, src))


class Canvas:
    def __init__(self, w, h, background=(255, 255, 255, 0)):
        self.w, self.h = w, h
        self.px = [list(background) for _ in range(w * h)]

    def shape(self, inside, colour):
        """Fills every pixel by the share of its four samples for which inside(x, y) holds."""
        offs = (0.25, 0.75)
        for y in range(self.h):
            for x in range(self.w):
                hits = sum(1 for dy in offs for dx in offs if inside(x + dx, y + dy))
                if not hits:
                    continue
                a = hits / 4.0 * (colour[3] / 255.0 if len(colour) > 3 else 1.0)
                p = self.px[y * self.w + x]
                rgb = blend(p[:3], colour[:3], a)
                alpha = min(255, int(round(p[3] + (255 - p[3]) * a)))
                self.px[y * self.w + x] = [rgb[0], rgb[1], rgb[2], alpha]

    def save(self, path):
        if path.endswith(".bmp"):
            self._bmp(path)
        elif path.endswith(".jpg"):
            self._jpeg(path)
        else:
            self._png(path)

    def _jpeg(self, path, quant=2):
        """Baseline JPEG, YCbCr without subsampling. The Huffman tables are flat (every DC category
        a 4-bit code, every AC symbol an 8-bit one): larger than optimal, and simple."""
        if self.w % 8 or self.h % 8:
            raise ValueError("JPEG sizes here are multiples of 8")
        zigzag = sorted(((x, y) for y in range(8) for x in range(8)),
                        key=lambda p: (p[0] + p[1], p[0] if (p[0] + p[1]) % 2 == 0 else p[1]))
        cos = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) / 2
                for x in range(8)] for u in range(8)]
        ac_symbols = [0x00, 0xF0] + [(run << 4) | size for run in range(16) for size in range(1, 11)]
        ac_code = {sym: i for i, sym in enumerate(ac_symbols)}
        planes = [[], [], []]
        for p in self.px:
            r, g, b = blend((255, 255, 255), p[:3], p[3] / 255.0)
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)
        bits = []

        def put(value, length):
            for i in range(length - 1, -1, -1):
                bits.append((value >> i) & 1)

        def magnitude(v):
            size = abs(v).bit_length()
            return size, (v if v >= 0 else v + (1 << size) - 1)

        previous = [0, 0, 0]
        for by in range(0, self.h, 8):
            for bx in range(0, self.w, 8):
                for c in range(3):
                    block = [[planes[c][(by + y) * self.w + bx + x] for x in range(8)] for y in range(8)]
                    rows = [[sum(cos[u][x] * block[y][x] for x in range(8)) for u in range(8)] for y in range(8)]
                    coef = {(u, v): sum(cos[v][y] * rows[y][u] for y in range(8)) for u in range(8) for v in range(8)}
                    q = [int(round(coef[p] / quant)) for p in zigzag]
                    size, extra = magnitude(q[0] - previous[c])
                    previous[c] = q[0]
                    put(size, 4)
                    put(extra, size)
                    run = 0
                    for v in q[1:]:
                        if v == 0:
                            run += 1
                            continue
                        while run > 15:
                            put(ac_code[0xF0], 8)
                            run -= 16
                        size, extra = magnitude(v)
                        put(ac_code[(run << 4) | size], 8)
                        put(extra, size)
                        run = 0
                    if run:
                        put(ac_code[0x00], 8)
        bits.extend([1] * (-len(bits) % 8))
        scan = bytearray()
        for i in range(0, len(bits), 8):
            byte = int("".join(map(str, bits[i:i + 8])), 2)
            scan.append(byte)
            if byte == 0xFF:
                scan.append(0)

        def segment(marker, body):
            return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body

        def table(kind, counts, symbols):
            return bytes([kind]) + bytes(counts) + bytes(symbols)

        dc_counts = [0, 0, 0, 12] + [0] * 12
        ac_counts = [0] * 7 + [len(ac_symbols)] + [0] * 8
        data = b"\xff\xd8"
        data += segment(0xE0, b"JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00")
        data += segment(0xDB, bytes([0]) + bytes([quant] * 64))
        data += segment(0xC0, struct.pack(">BHHB", 8, self.h, self.w, 3) + bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]))
        data += segment(0xC4, table(0x00, dc_counts, range(12)) + table(0x10, ac_counts, ac_symbols))
        data += segment(0xDA, bytes([3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0]))
        data += bytes(scan) + b"\xff\xd9"
        with open(path, "wb") as f:
            f.write(data)

    def _bmp(self, path):
        row = (self.w * 3 + 3) & ~3
        body = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                # flattened on white: BMP icons carry no alpha
                r, g, b = blend((255, 255, 255), (r, g, b), a / 255.0)
                line += bytes((b, g, r))
            line += b"\0" * (row - len(line))
            body += line
        header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + body)

    def _png(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw += bytes(self.px[y * self.w + x])

        def chunk(kind, data):
            c = struct.pack(">I", len(data)) + kind + data
            return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def bar(x0, y0, x1, y1, half):
    """A thick segment from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half

    return inside


def rounded(x0, y0, x1, y1, radius):
    """A rectangle with round corners."""
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def triangle(ax, ay, bx, by, cx, cy):
    def side(px, py, qx, qy, x, y):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    def inside(x, y):
        s1 = side(ax, ay, bx, by, x, y)
        s2 = side(bx, by, cx, cy, x, y)
        s3 = side(cx, cy, ax, ay, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)

    return inside


def ring(cx, cy, r, half, start, end):
    """An arc of a ring between two angles (degrees, clockwise from the top)."""

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > half:
            return False
        angle = math.degrees(math.atan2(x - cx, -(y - cy))) % 360
        return start <= angle <= end

    return inside


WHITE = (255, 255, 255, 255)


def critical():
    c = Canvas(32, 32)
    c.shape(circle(16, 16, 14.5), (200, 30, 30, 255))
    c.shape(bar(10, 10, 22, 22, 2.2), WHITE)
    c.shape(bar(22, 10, 10, 22, 2.2), WHITE)
    return c


def information():
    c = Canvas(32, 32)
    c.shape(circle(16, 16, 14.5), (30, 90, 200, 255))
    c.shape(circle(16, 9, 2.4), WHITE)
    c.shape(rect(14, 13, 18, 25), WHITE)
    return c


def question():
    c = Canvas(32, 32)
    c.shape(circle(16, 16, 14.5), (30, 90, 200, 255))
    c.shape(ring(16, 11.5, 4.5, 1.9, 270, 360), WHITE)
    c.shape(ring(16, 11.5, 4.5, 1.9, 0, 150), WHITE)
    c.shape(bar(18.3, 15.4, 16, 19, 1.9), WHITE)
    c.shape(circle(16, 23.5, 2.2), WHITE)
    return c


def warning():
    c = Canvas(32, 32)
    c.shape(triangle(16, 2, 30.5, 29, 1.5, 29), (235, 180, 20, 255))
    c.shape(bar(16, 10, 16, 20, 1.8), (0, 0, 0, 255))
    c.shape(circle(16, 24.5, 2), (0, 0, 0, 255))
    return c


def brand_icon(colour, size=32):
    k = size / 32.0
    c = Canvas(size, size)
    c.shape(circle(16 * k, 16 * k, 15 * k), colour + (255,))
    c.shape(circle(16 * k, 16 * k, 10 * k), WHITE)
    c.shape(circle(16 * k, 16 * k, 6 * k), colour + (255,))
    return c


# The plain product's colour: the window icon of the lumenfront program ("forya") and its desktop icon.
PRODUCT_COLOUR = (20, 120, 60)
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


# The tree menu's arrows (strips and expanders) on 20 x 20 squares: dark blue on white, and white on
# the dark blue of a highlighted row ("_white"). The background is plain so that a heuristic mask
# takes it away. The up arrow sits high: its square starts above the 10-pixel strip it scrolls.
MENU_BLUE = (0, 0, 166, 255)


# The line printer's brand logos in the report footer: a band of the brand's colour with the ring of
# its icon, 120 x 40, each brand its own colour so a printed page shows which one was drawn.
def report_logo(colour):
    c = Canvas(120, 40, (255, 255, 255, 255))
    c.shape(rect(0, 0, 120, 40), colour + (255,))
    c.shape(ring(20, 20, 13, 3, 0, 360), WHITE)
    c.shape(rect(42, 16, 112, 24), WHITE)
    return c


def arrow(direction, highlighted):
    c = Canvas(20, 20, MENU_BLUE if highlighted else WHITE)
    ink = WHITE if highlighted else MENU_BLUE
    if direction == "up":
        c.shape(triangle(5, 8.5, 15, 8.5, 10, 3.5), ink)
    elif direction == "down":
        c.shape(triangle(5, 7.5, 15, 7.5, 10, 12.5), ink)
    else:
        c.shape(triangle(7.5, 5, 7.5, 15, 12.5, 10), ink)
    return c


def splash():
    c = Canvas(360, 200, (255, 255, 255, 255))
    c.shape(rect(0, 0, 360, 200), (24, 64, 120, 255))
    c.shape(circle(80, 100, 52), (255, 255, 255, 255))
    c.shape(circle(80, 100, 34), (24, 64, 120, 255))
    c.shape(circle(80, 100, 20), (255, 255, 255, 255))
    c.shape(rect(160, 88, 330, 112), (255, 255, 255, 200))
    return c


def watermark():
    """The background of the wait dialogs: pale, so that their dark blue text reads over it."""
    c = Canvas(400, 104, (244, 247, 252, 255))
    c.shape(lambda x, y: y > 70 + 12 * math.sin(x / 60.0), (228, 235, 246, 255))
    c.shape(circle(352, 52, 40), (226, 233, 245, 255))
    c.shape(circle(352, 52, 26), (244, 247, 252, 255))
    c.shape(circle(352, 52, 15), (226, 233, 245, 255))
    return c


def button_calculator():
    """The side button of a number field: a small calculator."""
    c = Canvas(16, 16)
    c.shape(rect(2, 0.5, 13.5, 15.5), (70, 70, 80, 255))
    c.shape(rect(3.5, 2, 12, 5), (200, 230, 200, 255))
    for row in range(3):
        for col in range(3):
            x, y = 3.5 + col * 3, 6.5 + row * 3
            c.shape(rect(x, y, x + 2, y + 2), WHITE)
    return c


def button_calendar():
    """The side button of a date field: a calendar page."""
    c = Canvas(16, 16)
    c.shape(rect(1, 2, 14.5, 15), (90, 90, 100, 255))
    c.shape(rect(2, 5.5, 13.5, 14), WHITE)
    c.shape(rect(1, 2, 14.5, 5), (200, 40, 40, 255))
    for row in range(2):
        for col in range(3):
            x, y = 3 + col * 4, 7 + row * 3.5
            c.shape(rect(x, y, x + 2, y + 2), (90, 90, 100, 255))
    return c


def browse_button(kind):
    """The browse's navigation buttons: arrows with a bar at the end for the first and last row,
    doubled arrows for a page. A light grey background, which the button makes transparent."""
    c = Canvas(12, 12, (212, 208, 200, 255))
    ink = (30, 30, 40, 255)
    up = kind in ("vctop", "vcpgup", "vcup")

    def arrow(y0, y1):
        # a triangle from y0 (its point) to y1 (its base)
        c.shape(triangle(6, y0, 1.5, y1, 10.5, y1), ink)

    if kind in ("vcup", "vcdown"):
        arrow(3, 8) if up else arrow(9, 4)
    elif kind in ("vcpgup", "vcpgdown"):
        if up:
            arrow(1, 5.5)
            arrow(5.5, 10)
        else:
            arrow(11, 6.5)
            arrow(6.5, 2)
    else:
        if up:
            c.shape(rect(1.5, 1, 10.5, 2.5), ink)
            arrow(3.5, 9)
        else:
            c.shape(rect(1.5, 9.5, 10.5, 11), ink)
            arrow(8.5, 3)
    return c


BROWSE_BUTTONS = ("vctop", "vcpgup", "vcup", "vcdown", "vcpgdown", "vcbottom")
# The tool bar buttons' backgrounds: a shaded tile (the MDI tool bar's) and a thin rounded border
# around a see-through middle (outside the Windows styles), 40 x 40 like a tall tool bar button.
def toolbar_background():
    c = Canvas(40, 40, (255, 255, 255, 255))
    for y in range(40):
        shade = int(round(236 - y * 1.6))
        c.shape(rect(0, y, 40, y + 1), (shade, shade + 4 if shade < 251 else 255, 255, 255))
    c.shape(rect(0, 39, 40, 40), (150, 160, 180, 255))
    return c


def transparent_border():
    c = Canvas(40, 40)
    outer, inner = rounded(1, 1, 39, 39, 6), rounded(2.5, 2.5, 37.5, 37.5, 5)
    c.shape(lambda x, y: outer(x, y) and not inner(x, y), (120, 140, 170, 200))
    return c


IMAGES = {
    "critical.bmp": critical,
    "information.bmp": information,
    "question.bmp": question,
    "warning.bmp": warning,
    "korva.png": lambda: brand_icon((24, 64, 120)),
    # the window icon of the server's own screens (GUI commands), asked for by its file name
    "korva.bmp": lambda: brand_icon((24, 64, 120)),
    "forya.png": lambda: brand_icon(PRODUCT_COLOUR),
    "splash.png": splash,
    "marcadagua.jpg": watermark,
    "btcalc.png": button_calculator,
    "btcalend.png": button_calendar,
    "button_up.bmp": lambda: arrow("up", False),
    "button_up_white.bmp": lambda: arrow("up", True),
    "button_down.bmp": lambda: arrow("down", False),
    "button_down_white.bmp": lambda: arrow("down", True),
    "button_right.bmp": lambda: arrow("right", False),
    "button_right_white.bmp": lambda: arrow("right", True),
    "fundobotoestoolbar_mdi.bmp": toolbar_background,
    "transparentborder_mdi.png": transparent_border,
    "logokorva.bmp": lambda: report_logo((24, 64, 120)),
    "logoforya.bmp": lambda: report_logo(PRODUCT_COLOUR),
    "logodolm.bmp": lambda: report_logo((150, 30, 30)),
}
for _name in BROWSE_BUTTONS:
    IMAGES[_name + ".bmp"] = (lambda n: lambda: browse_button(n))(_name)


# The standard buttons' faces (Ok, Cancelar, Excluir, ...): a rounded face with a glyph of its own
# each, 32 x 26; under the Windows styles the button shows the face alone, at its size.
def standard_button(glyph, colour):
    c = Canvas(32, 26)
    c.shape(rounded(0.5, 0.5, 31.5, 25.5, 4), (150, 156, 170, 255))
    c.shape(rounded(1.5, 1.5, 30.5, 24.5, 3), (240, 242, 246, 255))
    ink = colour + (255,)
    if glyph == "check":
        c.shape(bar(9, 13, 14, 18, 1.6), ink)
        c.shape(bar(14, 18, 23, 7, 1.6), ink)
    elif glyph == "cross":
        c.shape(bar(10, 7, 22, 19, 1.6), ink)
        c.shape(bar(22, 7, 10, 19, 1.6), ink)
    elif glyph == "minus":
        c.shape(rect(9, 11.5, 23, 14.5), ink)
    elif glyph == "plus":
        c.shape(rect(9, 11.5, 23, 14.5), ink)
        c.shape(rect(14.5, 6, 17.5, 20), ink)
    elif glyph == "gear":
        c.shape(ring(16, 13, 5, 1.8, 0, 360), ink)
        for a in range(0, 360, 45):
            x, y = 16 + 7.5 * math.sin(math.radians(a)), 13 - 7.5 * math.cos(math.radians(a))
            c.shape(circle(x, y, 1.4), ink)
    elif glyph == "printer":
        c.shape(rect(11, 5, 21, 10), (255, 255, 255, 255))
        c.shape(rect(8, 10, 24, 18), ink)
        c.shape(rect(11, 15, 21, 21), (255, 255, 255, 255))
    elif glyph == "pause":
        c.shape(rect(11, 7, 14.5, 19), ink)
        c.shape(rect(17.5, 7, 21, 19), ink)
    elif glyph == "stop":
        c.shape(rect(10, 7, 22, 19), ink)
    elif glyph == "updown":
        c.shape(triangle(12, 6, 8, 12, 16, 12), ink)
        c.shape(triangle(20, 20, 16, 14, 24, 14), ink)
    elif glyph == "priority":
        c.shape(triangle(16, 5, 8, 20, 24, 20), ink)
    elif glyph == "pencil":
        c.shape(bar(10, 20, 22, 8, 2), ink)
    elif glyph == "ear":
        c.shape(ring(16, 12, 6, 1.6, 270, 360), ink)
        c.shape(ring(16, 12, 6, 1.6, 0, 180), ink)
        c.shape(circle(16, 12, 1.5), ink)
    elif glyph == "save":
        c.shape(rect(9, 6, 23, 20), ink)
        c.shape(rect(12, 6, 20, 11), (255, 255, 255, 255))
    elif glyph == "folder":
        c.shape(rect(8, 8, 15, 11), ink)
        c.shape(rect(8, 10, 24, 20), ink)
    elif glyph == "eye":
        c.shape(ring(16, 13, 6, 1.4, 0, 360), ink)
        c.shape(circle(16, 13, 2.5), ink)
    elif glyph == "deal":
        c.shape(circle(12, 13, 4), ink)
        c.shape(circle(20, 13, 4), colour[::-1] + (255,))
    elif glyph == "funnel":
        c.shape(triangle(8, 7, 24, 7, 16, 15), ink)
        c.shape(rect(14.5, 14, 17.5, 20), ink)
    elif glyph == "coin":
        c.shape(circle(16, 13, 6.5), ink)
        c.shape(rect(15, 9, 17, 17), (255, 255, 255, 255))
    elif glyph in ("next", "next2"):
        c.shape(triangle(22, 13, 13, 6, 13, 20), ink)
        if glyph == "next2":
            c.shape(rect(8, 6, 11, 20), ink)
    elif glyph in ("back", "back2"):
        c.shape(triangle(10, 13, 19, 6, 19, 20), ink)
        if glyph == "back2":
            c.shape(rect(21, 6, 24, 20), ink)
    elif glyph == "chart":
        c.shape(rect(9, 14, 12, 20), ink)
        c.shape(rect(14.5, 9, 17.5, 20), ink)
        c.shape(rect(20, 5, 23, 20), ink)
    return c


STANDARD_BUTTONS = {
    "s4wb018n": ("check", (30, 130, 50)), "s4wb019n": ("cross", (180, 40, 40)),
    "s4wb021n": ("minus", (180, 40, 40)), "s4wb020n": ("plus", (30, 130, 50)),
    "s4wb022n": ("gear", (70, 80, 110)), "s4wb050n": ("printer", (60, 70, 90)),
    "s4wb051n": ("pause", (200, 130, 20)), "s4wb052n": ("stop", (180, 40, 40)),
    "s4wb053n": ("updown", (40, 80, 160)), "s4wb054n": ("priority", (200, 130, 20)),
    "s4wb055n": ("pencil", (40, 80, 160)), "s4wb056n": ("ear", (110, 60, 140)),
    "s4wb057n": ("save", (40, 80, 160)), "s4wb058n": ("folder", (200, 150, 40)),
    "s4wb059n": ("eye", (40, 80, 160)), "s4wb060n": ("deal", (30, 130, 50)),
    "s4wb061n": ("funnel", (70, 80, 110)), "s4wb062n": ("coin", (200, 150, 40)),
    "avancar": ("next", (40, 80, 160)), "voltar": ("back", (40, 80, 160)),
    "avancar2": ("next2", (40, 80, 160)), "voltar2": ("back2", (40, 80, 160)),
    "grafico1": ("chart", (40, 80, 160)),
}
for _name, (_glyph, _colour) in STANDARD_BUTTONS.items():
    IMAGES[_name + ".png"] = (lambda g, k: lambda: standard_button(g, k))(_glyph, _colour)


# The open/save dialog's tree icons and navigation buttons, 16 x 16 on white (the dialog masks the
# background out).
def file_dialog_icon(kind):
    c = Canvas(16, 16, (255, 255, 255, 255))
    ink = (40, 80, 160, 255)
    yellow = (220, 170, 40, 255)
    if kind in ("folder_close", "folder_server"):
        c.shape(rect(1, 3, 7, 5), yellow)
        c.shape(rect(1, 5, 15, 14), yellow)
        if kind == "folder_server":
            c.shape(rect(9, 8, 15, 15), ink)
            c.shape(rect(10, 10, 14, 11), (255, 255, 255, 255))
    elif kind in ("hd", "nethd", "cdrom", "floppy"):
        if kind == "cdrom":
            c.shape(circle(8, 8, 7), (150, 156, 170, 255))
            c.shape(circle(8, 8, 2), (255, 255, 255, 255))
        elif kind == "floppy":
            c.shape(rect(2, 1, 14, 15), ink)
            c.shape(rect(5, 1, 11, 6), (220, 220, 220, 255))
        else:
            c.shape(rect(1, 5, 15, 11), (110, 115, 125, 255))
            c.shape(rect(11, 7, 13, 9), (60, 200, 60, 255))
            if kind == "nethd":
                c.shape(rect(7, 11, 9, 15), ink)
                c.shape(rect(3, 14, 13, 15), ink)
    elif kind == "up":
        c.shape(triangle(8, 2, 2, 9, 14, 9), ink)
        c.shape(rect(6, 9, 10, 14), ink)
    elif kind == "home":
        c.shape(triangle(8, 1, 1, 8, 15, 8), ink)
        c.shape(rect(3, 8, 13, 15), ink)
    elif kind == "refresh":
        c.shape(ring(8, 8, 5.5, 1.5, 30, 330), ink)
        c.shape(triangle(8, 0, 8, 6, 13, 3), ink)
    return c


for _name, _kind in {"folder_close.bmp": "folder_close", "folder_server.bmp": "folder_server", "hd.bmp": "hd",
                     "nethd.bmp": "nethd", "cdrom.bmp": "cdrom", "floppy.bmp": "floppy",
                     "cgetfile_10.bmp": "up", "cgetfile_8.bmp": "home", "cgetfile_9.bmp": "refresh"}.items():
    IMAGES[_name] = (lambda k: lambda: file_dialog_icon(k))(_kind)


# The print previews' small buttons (maximize, restore, pages, zoom): 13 x 13 glyphs on a white
# ground that the heuristic mask takes away.
def spool_button(kind):
    c = Canvas(13, 13, WHITE)
    ink = (40, 40, 40, 255)
    if kind == "maximize":
        c.shape(lambda x, y: rect(1, 1, 12, 12)(x, y) and not rect(2.5, 4, 10.5, 10.5)(x, y), ink)
    elif kind == "minimize":
        c.shape(rect(2, 9, 11, 11), ink)
    elif kind == "next":
        c.shape(triangle(4, 2, 4, 11, 10, 6.5), ink)
    elif kind == "previous":
        c.shape(triangle(9, 2, 9, 11, 3, 6.5), ink)
    elif kind == "goto":
        c.shape(lambda x, y: rect(2, 1, 11, 12)(x, y) and not rect(3.5, 2.5, 9.5, 10.5)(x, y), ink)
        c.shape(rect(5, 5, 8, 6.2), ink)
        c.shape(rect(5, 7.5, 8, 8.7), ink)
    elif kind in ("zoomin", "zoomout"):
        c.shape(ring(5.5, 5.5, 4, 1.2, 0, 360), ink)
        c.shape(bar(8, 8, 12, 12, 1.2), ink)
        c.shape(rect(3.5, 5, 7.5, 6), ink)
        if kind == "zoomin":
            c.shape(rect(5, 3.5, 6, 7.5), ink)
    return c


for _name, _kind in {"spoolmaximize.bmp": "maximize", "spoolminimize.bmp": "minimize", "spoolnextpage.bmp": "next",
                     "spoolpreviuspage.bmp": "previous", "spoolgotopage.bmp": "goto", "spoolzoom2.bmp": "zoomin",
                     "spoolzoom1.bmp": "zoomout"}.items():
    IMAGES[_name] = (lambda k: lambda: spool_button(k))(_kind)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--icons":
        for size in ICON_SIZES:
            folder = os.path.join(sys.argv[2], "%dx%d" % (size, size), "apps")
            os.makedirs(folder, exist_ok=True)
            brand_icon(PRODUCT_COLOUR, size).save(os.path.join(folder, "lumenfront.png"))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in IMAGES.items():
        draw().save(os.path.join(out, name))


if __name__ == "__main__":
    main()
