#!/usr/bin/env python3
"""Draws the toolkit's images into images/ beside this script.

    python3 draw-images.py                  # rewrites every image
    python3 draw-images.py --preview x.png  # also a sheet of them all, eight times enlarged

Only the standard library is used, so any machine can redraw them; the build uses the committed
files and never runs this. Each shape is a signed distance (negative inside), sampled 8 x 8 times
per pixel, which gives clean anti-aliased edges at 16 pixels. PNGs are RGBA; the animation is a
GIF on the white of the waiting box, looping for ever.
"""

import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
SAMPLES = 8


# ---- colours -----------------------------------------------------------------------------------

def rgb(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0, alpha)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


BLUE = rgb("2f7bd0")
BLUE_DARK = rgb("1f5696")
GREEN = rgb("2f9e48")
GREEN_DARK = rgb("1f7434")
RED = rgb("d6453b")
RED_DARK = rgb("a8302a")
GREY = rgb("8b929c")
SLATE = rgb("3a4a5f")
WHITE = rgb("ffffff")


def vertical(top, bottom, y0, y1):
    """A colour that runs from top at y0 to bottom at y1."""

    def colour(_x, y):
        t = min(1.0, max(0.0, (y - y0) / float(y1 - y0)))
        return mix(top, bottom, t)

    return colour


# ---- shapes: signed distances ------------------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2.0


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hw, hh = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def sdf(x, y):
        dx, dy = abs(x - cx) - hw, abs(y - cy) - hh
        outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
        return outside + min(max(dx, dy), 0.0) - radius

    return sdf


def segment(ax, ay, bx, by, width):
    """A stroke with round ends."""
    vx, vy = bx - ax, by - ay
    length2 = vx * vx + vy * vy

    def sdf(x, y):
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / length2))
        return math.hypot(x - ax - vx * t, y - ay - vy * t) - width / 2.0

    return sdf


def bar(ax, ay, bx, by, width):
    """A stroke with square ends that stop at a and b."""
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length

    def sdf(x, y):
        along = (x - ax) * ux + (y - ay) * uy
        across = -(x - ax) * uy + (y - ay) * ux
        dx, dy = abs(along - length / 2.0) - length / 2.0, abs(across) - width / 2.0
        return math.hypot(max(dx, 0.0), max(dy, 0.0)) + min(max(dx, dy), 0.0)

    return sdf


def polygon(points):
    def sdf(x, y):
        best = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
            best = min(best, math.hypot(x - ax - vx * t, y - ay - vy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * vx / (vy or 1e-12):
                inside = not inside
        return -best if inside else best

    return sdf


def ellipse_ring(cx, cy, a, b, width):
    def sdf(x, y):
        px, py = (x - cx) / a, (y - cy) / b
        f = px * px + py * py - 1.0
        gradient = 2.0 * math.hypot(px / a, py / b) or 1e-9
        return abs(f / gradient) - width / 2.0

    return sdf


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


def grown(shape, by):
    return lambda x, y: shape(x, y) - by


# ---- drawing -----------------------------------------------------------------------------------

class Canvas:
    def __init__(self, width, height, background=(0.0, 0.0, 0.0, 0.0)):
        self.width, self.height = width, height
        # Premultiplied RGBA floats, row by row.
        r, g, b, a = background
        self.pixels = [[(r * a, g * a, b * a, a) for _ in range(width)] for _ in range(height)]

    def fill(self, shape, colour, coverage_levels=None):
        step = 1.0 / SAMPLES
        offsets = [(i + 0.5) * step for i in range(SAMPLES)]
        for py in range(self.height):
            for px in range(self.width):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if shape(px + ox, py + oy) < 0.0:
                            hits += 1
                if not hits:
                    continue
                cover = hits / float(SAMPLES * SAMPLES)
                if coverage_levels:
                    cover = round(cover * coverage_levels) / float(coverage_levels)
                c = colour(px + 0.5, py + 0.5) if callable(colour) else colour
                alpha = c[3] * cover
                r, g, b, a = self.pixels[py][px]
                keep = 1.0 - alpha
                self.pixels[py][px] = (c[0] * alpha + r * keep, c[1] * alpha + g * keep,
                                       c[2] * alpha + b * keep, alpha + a * keep)

    def outlined(self, shape, colour, outline, width=1.0):
        """The shape filled, with a darker edge of the given width inside its border."""
        self.fill(shape, outline)
        self.fill(grown(shape, -width), colour)

    def rgba_bytes(self):
        rows = []
        for row in self.pixels:
            out = bytearray()
            for r, g, b, a in row:
                if a <= 0.0:
                    out += b"\0\0\0\0"
                    continue
                out += bytes(min(255, int(round(v / a * 255))) for v in (r, g, b))
                out.append(min(255, int(round(a * 255))))
            rows.append(bytes(out))
        return rows


def write_png(path, canvas):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in canvas.rgba_bytes())
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def lzw(indices, min_code_size):
    """GIF's variable-length LZW, packed least significant bit first in sub-blocks."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {(None, i): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = None
    for value in indices:
        key = (prefix, value)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, size)
        if next_code < 4096:
            table[key] = next_code
            # The decoder widens one code later than it adds the entry that needs the width.
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = table[(None, value)]
    if prefix is not None:
        emit(prefix, size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        piece = out[i:i + 255]
        blocks.append(len(piece))
        blocks += piece
    return bytes(blocks) + b"\0"


def write_gif(path, frames, delay_cs):
    """Opaque frames of one size sharing one palette of at most 256 colours."""
    width, height = frames[0].width, frames[0].height
    palette, indexed = {}, []
    for frame in frames:
        indices = []
        for row in frame.rgba_bytes():
            for i in range(0, len(row), 4):
                colour = row[i:i + 3]
                indices.append(palette.setdefault(colour, len(palette)))
        indexed.append(indices)
    if len(palette) > 256:
        raise SystemExit("animation uses %d colours, more than a GIF holds" % len(palette))
    table = bytearray(b"".join(sorted(palette, key=palette.get)))
    table += b"\0" * (256 * 3 - len(table))

    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)  # global table of 256 colours
    data += table
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for indices in indexed:
        data += b"\x21\xF9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        data += b"\x08" + lzw(indices, 8)
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


# ---- the images --------------------------------------------------------------------------------

def badge_circle(c, colour, dark):
    """A round badge with a thin darker rim and a soft top light."""
    c.fill(circle(8, 8, 7.3), dark)
    c.fill(circle(8, 8, 6.4), vertical(mix(colour, WHITE, 0.22), colour, 2, 13))


def draw_add():
    c = Canvas(16, 16)
    badge_circle(c, GREEN, GREEN_DARK)
    c.fill(union(box(7, 4, 9, 12, 0.3), box(4, 7, 12, 9, 0.3)), WHITE)
    return c


def draw_delete():
    c = Canvas(16, 16)
    badge_circle(c, RED, RED_DARK)
    c.fill(union(segment(5.3, 5.3, 10.7, 10.7, 2.0), segment(10.7, 5.3, 5.3, 10.7, 2.0)), WHITE)
    return c


def draw_edit():
    c = Canvas(16, 16)
    ax, ay, bx, by = 4.6, 11.4, 13.0, 3.0  # the pencil's axis, from the wood to the eraser end
    ux, uy = (bx - ax) / math.hypot(bx - ax, by - ay), (by - ay) / math.hypot(bx - ax, by - ay)
    nx, ny = -uy, ux
    half = 2.0
    tip = (1.8, 14.2)
    cone = polygon([(ax + nx * half, ay + ny * half), (ax - nx * half, ay - ny * half), tip])
    c.fill(grown(cone, 0.55), rgb("5b4630"))
    c.fill(cone, rgb("f3d9a8"))
    c.fill(polygon([(tip[0] + ux * 2.4 + nx * 0.9, tip[1] + uy * 2.4 + ny * 0.9),
                    (tip[0] + ux * 2.4 - nx * 0.9, tip[1] + uy * 2.4 - ny * 0.9), tip]), rgb("3b3b3b"))
    body = bar(ax, ay, bx - ux * 2.2, by - uy * 2.2, 2 * half)
    c.fill(grown(body, 0.55), rgb("8a5a12"))
    c.fill(body, rgb("f2a531"))
    c.fill(bar(ax + nx * 0.7, ay + ny * 0.7, bx - ux * 2.2 + nx * 0.7, by - uy * 2.2 + ny * 0.7, 1.0),
           rgb("f9c66a"))
    eraser = bar(bx - ux * 2.2, by - uy * 2.2, bx, by, 2 * half)
    c.fill(grown(eraser, 0.55), rgb("8e3a46"))
    c.fill(eraser, rgb("e7828f"))
    c.fill(bar(bx - ux * 2.6, by - uy * 2.6, bx - ux * 1.9, by - uy * 1.9, 2 * half + 0.6), rgb("9aa3ad"))
    return c


def draw_status():
    c = Canvas(16, 16)
    heights = [4, 7, 10, 13]
    for i, h in enumerate(heights):
        x0 = 1.5 + i * 3.5
        shape = box(x0, 14.5 - h, x0 + 2.6, 14.5, 0.6)
        c.fill(shape, BLUE_DARK)
        c.fill(grown(shape, -0.7), vertical(mix(BLUE, WHITE, 0.3), BLUE, 14.5 - h, 14.5))
    return c


def draw_globe(c, colour, dark):
    # Centred on a pixel centre so that the equator and the meridians fall on whole pixels.
    c.fill(circle(7.5, 7.5, 6.3), mix(colour, WHITE, 0.8))
    c.fill(union(ring(7.5, 7.5, 6.0, 1.1), ellipse_ring(7.5, 7.5, 3.0, 6.0, 1.0), bar(1.5, 7.5, 13.5, 7.5, 1.0)),
           dark)


def status_badge(c, colour):
    """A round badge over the globe's lower right, cut free of it by a white rim."""
    c.fill(circle(11.5, 11.5, 4.5), WHITE)
    c.fill(circle(11.5, 11.5, 3.8), colour)


def draw_offline():
    c = Canvas(16, 16)
    draw_globe(c, GREY, rgb("7a818b"))
    status_badge(c, RED)
    # A bar on whole pixels stays crisp at 16 px, where a cross this small blurs into a blob.
    c.fill(box(9.0, 10.8, 14.0, 12.2, 0.3), WHITE)
    return c


def draw_online():
    c = Canvas(16, 16)
    draw_globe(c, GREEN, GREEN_DARK)
    status_badge(c, GREEN)
    c.fill(union(segment(9.6, 11.6, 10.9, 12.9, 1.4), segment(10.9, 12.9, 13.4, 10.2, 1.4)), WHITE)
    return c


def draw_device():
    c = Canvas(16, 16)
    body = box(2, 1, 14, 15, 2.0)
    c.fill(body, rgb("263241"))
    c.fill(grown(body, -0.9), vertical(rgb("56677d"), SLATE, 1, 15))
    c.fill(box(4, 3, 12, 6.6, 0.6), vertical(rgb("bfe6ff"), rgb("7cc3ef"), 3, 6.6))
    for row in range(2):
        for col in range(3):
            x0, y0 = 4.1 + col * 2.9, 8.3 + row * 2.8
            c.fill(box(x0, y0, x0 + 2.0, y0 + 1.9, 0.4), rgb("dfe5ec"))
    return c


def shield_shape():
    points = [(8, 1.2), (13.6, 3.0), (13.4, 8.2)]
    # The lower edge curves to a point: sampled along a quarter of an ellipse on each side.
    right = [(8 + 5.4 * math.cos(t), 8.2 + 6.6 * math.sin(t))
             for t in [i * (math.pi / 2) / 6 for i in range(1, 6)]]
    left = [(16 - x, y) for x, y in reversed(right)]
    points += right + [(8, 14.9)] + left + [(2.6, 8.2), (2.4, 3.0)]
    return polygon(points)


def draw_arming():
    c = Canvas(16, 16)
    shield = shield_shape()
    c.fill(shield, BLUE_DARK)
    c.fill(grown(shield, -0.9), vertical(mix(BLUE, WHITE, 0.25), BLUE, 1, 14))
    # A padlock: a body clearly wider than its shackle, so that it does not read as a ring.
    c.fill(intersect(ring(8, 7.0, 1.6, 1.2), box(5, 3, 11, 7.2)), WHITE)
    c.fill(bar(6.4, 6.2, 6.4, 7.4, 1.2), WHITE)
    c.fill(bar(9.6, 6.2, 9.6, 7.4, 1.2), WHITE)
    c.fill(box(4.7, 7.2, 11.3, 11.4, 0.7), WHITE)
    c.fill(union(circle(8, 8.8, 0.85), box(7.55, 8.8, 8.45, 10.3)), BLUE_DARK)
    return c


def draw_page_background():
    """The page's panel for the border-image slices 34 / 5 / 16 / 5: a header band, a white body,
    a light foot. Every column between the side slices is the same, and so is every row between
    the header and the foot, so that the stretched parts stay clean."""
    size = 64
    c = Canvas(size, size)
    frame = box(0, 0, size, size, 3.0)
    c.fill(frame, rgb("c7d1dd"))
    inner = grown(frame, -1.0)
    c.fill(intersect(inner, box(0, 0, size, 33)), vertical(rgb("fbfcfe"), rgb("e8edf4"), 1, 33))
    c.fill(intersect(inner, box(0, 33, size, 34)), rgb("d3dbe5"))
    c.fill(intersect(inner, box(0, 34, size, 48)), WHITE)
    c.fill(intersect(inner, box(0, 48, size, size)), vertical(rgb("ffffff"), rgb("f3f5f8"), 48, 63))
    return c


def draw_loading():
    frames = []
    count = 12
    light, strong = rgb("dde3ea"), BLUE
    for k in range(count):
        c = Canvas(32, 32, WHITE)
        for i in range(count):
            angle = 2 * math.pi * i / count - math.pi / 2
            age = (k - i) % count  # 0: the dot the chase is at now
            colour = mix(strong, light, min(1.0, age / 7.0))
            radius = 2.6 - 0.8 * min(1.0, age / 7.0)
            c.fill(circle(16 + 11 * math.cos(angle), 16 + 11 * math.sin(angle), radius), colour,
                   coverage_levels=12)
        frames.append(c)
    return frames


def preview(path, images):
    scale, gap = 8, 8
    width = sum(img.width * scale + gap for img in images) + gap
    height = max(img.height * scale for img in images) + 2 * gap
    sheet = Canvas(width, height, rgb("f0f0f0"))
    x = gap
    for img in images:
        for py in range(img.height):
            for px in range(img.width):
                r, g, b, a = img.pixels[py][px]
                back = (0.94, 0.94, 0.94)
                value = (r + back[0] * (1 - a), g + back[1] * (1 - a), b + back[2] * (1 - a), 1.0)
                for dy in range(scale):
                    row = sheet.pixels[gap + py * scale + dy]
                    for dx in range(scale):
                        row[x + px * scale + dx] = value
        x += img.width * scale + gap
    write_png(path, sheet)


def main():
    images = {
        "corvane-16px.png": draw_device(),
        "ArmingMode.png": draw_arming(),
        "Add.png": draw_add(),
        "Edit.png": draw_edit(),
        "Delete.png": draw_delete(),
        "Status.png": draw_status(),
        "NetworkOffline.png": draw_offline(),
        "NetworkAbnormal.png": draw_online(),
        "TreeBgExA.png": draw_page_background(),
    }
    os.makedirs(OUT, exist_ok=True)
    for name, canvas in images.items():
        write_png(os.path.join(OUT, name), canvas)
    frames = draw_loading()
    write_gif(os.path.join(OUT, "Loading.gif"), frames, 8)
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview(sys.argv[2], list(images.values()) + frames[:3])


if __name__ == "__main__":
    main()
