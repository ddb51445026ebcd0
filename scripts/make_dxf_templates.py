#!/usr/bin/env python3
"""Writes the three DXF template pieces a01.lib, a02.lib and a03.lib.

The program joins them like this (every entity it writes begins with "\\r\\n"):

    a01.lib  "\\r\\n"  layer records, each line ending "\\r\\n"  a02.lib
    entities  "\\r\\n"  a03.lib

a01.lib  the head of a DXF R2000 file: the header (its handle seed lies above
         every handle the program writes), the classes, the viewport and
         linetype tables, and the opening of the layer table; it ends inside
         the open layer table, without a final line break.
a02.lib  closes the layer table, holds the remaining tables (the block record
         of model space has the handle 1F, which every entity names as its
         owner) and the blocks, and opens the entities section; it ends
         without a final line break.
a03.lib  closes the entities section, holds the objects section and ends the
         file.

Every point-symbol code of b01.lib gets a block named by its decimal code and
every line-symbol code of b02.lib (but 0, which the writers turn into BYLAYER)
gets a linetype of that name; the road polyline's linetype "1" and block "0"
(rows beyond the end of b01.lib read as code 0; it holds only a POINT at the
insertion point, as the screen draws nothing for them) always exist.  Every handle in the pieces stays below
0x1770, where the program's own handles begin.

A point symbol's block draws the pictogram of its row, from the table the map
view draws from: the program's tool qv_symbol_geometry prints each row's
figures in block units (see its source), and this script writes them as
entities on layer 0 without a colour, so they take the INSERT's layer and
colour: polylines as LWPOLYLINE, ellipses as CIRCLE or ELLIPSE, black fills
as solid HATCH, the school's character as TEXT.

A line-symbol code's linetype carries the dash pattern of the first row with
that code that writes its line as one entity, from the same tool: the row's
screen dashes and tick series at kLinetypeUnitsPerPixel (0.2) drawing units
per pixel at linetype scale 1, so at the entity's scale s the CAD line has
the screen's rhythm (symbols/line_linetypes.h).  Plain rows stay continuous.

Run it by hand after b01.lib, b02.lib or the symbol tables change:
    cmake --build build/asan --target qv_symbol_geometry
    python3 scripts/make_dxf_templates.py --symbols build/asan/app/qv_symbol_geometry
    ... --check            exit 1 when the pieces are stale
    ... --data DIR         read and write DIR in place of app/data
"""

import math
import os
import subprocess
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'app', 'data')
FIRST_PROGRAM_HANDLE = 0x1770
# Above every handle a 32-bit counter can give.
HANDLE_SEED = 0x80000000
MODEL_SPACE_RECORD = 0x1F

# Fixed handles of the frame.
H_BLOCK_RECORD_TABLE = 0x1
H_LAYER_TABLE = 0x2
H_STYLE_TABLE = 0x3
H_DIMSTYLE_TABLE = 0x4
H_LTYPE_TABLE = 0x5
H_VIEW_TABLE = 0x6
H_UCS_TABLE = 0x7
H_VPORT_TABLE = 0x8
H_APPID_TABLE = 0x9
H_ROOT_DICT = 0xC
H_GROUP_DICT = 0xD
H_PLOTSTYLE_DICT = 0xE
H_PLOTSTYLE_NORMAL = 0xF
H_STYLE_STANDARD = 0x11
H_APPID_ACAD = 0x12
H_LTYPE_BYBLOCK = 0x14
H_LTYPE_BYLAYER = 0x15
H_LTYPE_CONTINUOUS = 0x16
H_MLINESTYLE_DICT = 0x17
H_MLINESTYLE_STANDARD = 0x18
H_LAYOUT_DICT = 0x1A
H_PAPER_RECORD = 0x1B
H_PAPER_BLOCK = 0x1C
H_PAPER_ENDBLK = 0x1D
H_LAYOUT1 = 0x1E
H_MODEL_BLOCK = 0x20
H_MODEL_ENDBLK = 0x21
H_LAYOUT_MODEL = 0x22
H_DIMSTYLE_STANDARD = 0x27
H_VPORT_ACTIVE = 0x29
# Symbol linetypes and blocks take handles from here on.
H_FIRST_FREE = 0x100


def read_symbol_codes(path):
    """The code numbers (word 5 of each row, read as atol reads it) of a symbol
    table, in row order; an absent file gives no rows."""
    if not os.path.exists(path):
        return []
    with open(path, 'rb') as f:
        words = f.read().split()
    codes = []
    for i in range(0, len(words) - 4, 5):
        codes.append(atol(words[i + 4]))
        if len(codes) == 300:
            break
    return codes


def atol(word):
    s = word.lstrip()
    sign = 1
    if s[:1] in (b'+', b'-'):
        sign = -1 if s[:1] == b'-' else 1
        s = s[1:]
    digits = b''
    for c in s:
        if 48 <= c <= 57:
            digits += bytes([c])
        else:
            break
    return sign * int(digits) if digits else 0


def unique(values):
    seen, out = set(), []
    for v in values:
        if v not in seen:
            seen.add(v)
            out.append(v)
    return out


class Piece:
    """DXF lines joined by "\\r\\n", without a final line break."""

    def __init__(self):
        self.lines = []

    def pair(self, code, value):
        self.lines.append('%3d' % code)
        self.lines.append(str(value))

    def pairs(self, *items):
        for code, value in items:
            self.pair(code, value)

    def text(self):
        return '\r\n'.join(self.lines)


def hx(h):
    assert h < FIRST_PROGRAM_HANDLE, 'template handle %X reaches the program handles' % h
    return '%X' % h


def table_head(p, name, handle, count, dimstyle=False):
    p.pairs((0, 'TABLE'), (2, name), (5, hx(handle)), (330, '0'), (100, 'AcDbSymbolTable'),
            (70, count))
    if dimstyle:
        p.pair(100, 'AcDbDimStyleTable')


def record_head(p, kind, handle, owner, subclass):
    p.pairs((0, kind), (105 if kind == 'DIMSTYLE' else 5, hx(handle)), (330, hx(owner)),
            (100, 'AcDbSymbolTableRecord'), (100, subclass))


def linetype(p, handle, name, description, elements=()):
    # Dash elements: dash > 0, gap < 0, dot 0; none: a continuous linetype.
    record_head(p, 'LTYPE', handle, H_LTYPE_TABLE, 'AcDbLinetypeTableRecord')
    p.pairs((2, name), (70, 0), (3, description), (72, 65), (73, len(elements)),
            (40, num(sum(abs(e) for e in elements))))
    for e in elements:
        p.pairs((49, num(e)), (74, 0))


def block_record(p, handle, name, layout=None):
    record_head(p, 'BLOCK_RECORD', handle, H_BLOCK_RECORD_TABLE, 'AcDbBlockTableRecord')
    p.pair(2, name)
    if layout is not None:
        p.pair(340, hx(layout))


def block(p, begin, end, record, name, body):
    p.pairs((0, 'BLOCK'), (5, hx(begin)), (330, hx(record)), (100, 'AcDbEntity'), (8, '0'),
            (100, 'AcDbBlockBegin'), (2, name), (70, 0), (10, '0.0'), (20, '0.0'),
            (30, '0.0'), (3, name), (1, ''))
    body(p)
    p.pairs((0, 'ENDBLK'), (5, hx(end)), (330, hx(record)), (100, 'AcDbEntity'), (8, '0'),
            (100, 'AcDbBlockEnd'))


def read_symbol_geometry(tool):
    """The figures of every point-symbol row from the program's tool: a dict
    of row -> list of (kind, numbers, text); and each line-symbol row's
    linetype: a dict of row -> (writes one entity, pattern elements)."""
    out = subprocess.run([tool], check=True, stdout=subprocess.PIPE).stdout.decode('ascii')
    rows, figures, linetypes = {}, None, {}
    for line in out.splitlines():
        words = line.split()
        if not words or words[0].startswith('#'):
            continue
        if words[0] == 'linetype':
            linetypes[int(words[1])] = (words[2] == '1', [float(w) for w in words[3:]])
        elif words[0] == 'block':
            figures = rows.setdefault(int(words[1]), [])
        elif words[0] == 'text':
            figures.append(('text', [float(w) for w in words[1:4]], bytes.fromhex(words[4])))
        else:
            figures.append((words[0], [float(w) for w in words[1:]], None))
    return rows, linetypes


def num(v):
    """A real as the pieces hold it: up to six decimals, at least one."""
    s = ('%.6f' % (v + 0.0)).rstrip('0')
    return s + '0' if s.endswith('.') else s


def dxf_text(raw):
    """GBK text as ASCII DXF: other than ASCII as \\U+XXXX."""
    return ''.join(c if ord(c) < 128 else '\\U+%04X' % ord(c) for c in raw.decode('gbk'))


def ellipse_points(cx, cy, rx, ry, n=48):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
            for i in range(n)]


def symbol_block(record, figures, take_handle):
    """The body of a point-symbol block: its figures as entities."""

    def head(p, kind, subclass):
        p.pairs((0, kind), (5, hx(take_handle())), (330, hx(record)), (100, 'AcDbEntity'),
                (8, '0'), (100, subclass))

    def polyline(p, pts, closed):
        head(p, 'LWPOLYLINE', 'AcDbPolyline')
        p.pairs((90, len(pts)), (70, 1 if closed else 0), (43, '0.0'))
        for x, y in pts:
            p.pairs((10, num(x)), (20, num(y)))

    def fill(p, pts):
        head(p, 'HATCH', 'AcDbHatch')
        p.pairs((10, '0.0'), (20, '0.0'), (30, '0.0'), (210, '0.0'), (220, '0.0'),
                (230, '1.0'), (2, 'SOLID'), (70, 1), (71, 0), (91, 1), (92, 3), (72, 0),
                (73, 1), (93, len(pts)))
        for x, y in pts:
            p.pairs((10, num(x)), (20, num(y)))
        p.pairs((97, 0), (75, 0), (76, 1), (98, 1), (10, '0.0'), (20, '0.0'))

    def ellipse(p, cx, cy, rx, ry):
        if rx == ry:
            head(p, 'CIRCLE', 'AcDbCircle')
            p.pairs((10, num(cx)), (20, num(cy)), (30, '0.0'), (40, num(rx)))
            return
        head(p, 'ELLIPSE', 'AcDbEllipse')
        major = (rx, 0.0) if rx >= ry else (0.0, ry)
        p.pairs((10, num(cx)), (20, num(cy)), (30, '0.0'), (11, num(major[0])),
                (21, num(major[1])), (31, '0.0'), (210, '0.0'), (220, '0.0'), (230, '1.0'),
                (40, num(min(rx, ry) / max(rx, ry))), (41, '0.0'), (42, num(2 * math.pi)))

    def body(p):
        if not figures:
            # A row that draws nothing: one POINT at the insertion point, where
            # the point's own POINT lies, since readers refuse an empty block.
            head(p, 'POINT', 'AcDbPoint')
            p.pairs((10, '0.0'), (20, '0.0'), (30, '0.0'))
        for kind, v, raw in figures:
            pts = list(zip(v[0::2], v[1::2]))
            if kind in ('path', 'closed'):
                polyline(p, pts, kind == 'closed')
            elif kind == 'fill':
                fill(p, pts)
            elif kind == 'ellipse':
                ellipse(p, *v)
            elif kind == 'fillellipse':
                fill(p, ellipse_points(*v))
            elif kind == 'text':
                # Its top-left corner at the point: aligned top left.
                x, y, height = v
                head(p, 'TEXT', 'AcDbText')
                p.pairs((10, num(x)), (20, num(y - height)), (30, '0.0'), (40, num(height)),
                        (1, dxf_text(raw)), (72, 0), (11, num(x)), (21, num(y)), (31, '0.0'),
                        (100, 'AcDbText'), (73, 3))
            else:
                raise ValueError('unknown figure ' + kind)

    return body


def header(p):
    p.pairs((0, 'SECTION'), (2, 'HEADER'),
            (9, '$ACADVER'), (1, 'AC1015'),
            (9, '$DWGCODEPAGE'), (3, 'ANSI_936'),
            (9, '$INSBASE'), (10, '0.0'), (20, '0.0'), (30, '0.0'),
            (9, '$EXTMIN'), (10, '0.0'), (20, '0.0'), (30, '0.0'),
            (9, '$EXTMAX'), (10, '1000.0'), (20, '1000.0'), (30, '0.0'),
            (9, '$LTSCALE'), (40, '1.0'),
            (9, '$MEASUREMENT'), (70, 1),
            (9, '$HANDSEED'), (5, '%X' % HANDLE_SEED),
            (0, 'ENDSEC'))
    p.pairs((0, 'SECTION'), (2, 'CLASSES'),
            (0, 'CLASS'), (1, 'ACDBDICTIONARYWDFLT'), (2, 'AcDbDictionaryWithDefault'),
            (3, 'ObjectDBX Classes'), (90, 0), (280, 0), (281, 0),
            (0, 'CLASS'), (1, 'ACDBPLACEHOLDER'), (2, 'AcDbPlaceHolder'),
            (3, 'ObjectDBX Classes'), (90, 0), (280, 0), (281, 0),
            (0, 'CLASS'), (1, 'LAYOUT'), (2, 'AcDbLayout'),
            (3, 'ObjectDBX Classes'), (90, 0), (280, 0), (281, 0),
            (0, 'ENDSEC'))


def vport_table(p):
    table_head(p, 'VPORT', H_VPORT_TABLE, 1)
    record_head(p, 'VPORT', H_VPORT_ACTIVE, H_VPORT_TABLE, 'AcDbViewportTableRecord')
    p.pairs((2, '*Active'), (70, 0), (10, '0.0'), (20, '0.0'), (11, '1.0'), (21, '1.0'),
            (12, '500.0'), (22, '500.0'), (13, '0.0'), (23, '0.0'), (14, '1.0'),
            (24, '1.0'), (15, '10.0'), (25, '10.0'), (16, '0.0'), (26, '0.0'), (36, '1.0'),
            (17, '0.0'), (27, '0.0'), (37, '0.0'), (40, '1000.0'), (41, '1.5'),
            (42, '50.0'), (43, '0.0'), (44, '0.0'), (50, '0.0'), (51, '0.0'), (71, 0),
            (72, 1000), (73, 1), (74, 3), (75, 0), (76, 0), (77, 0), (78, 0))
    p.pair(0, 'ENDTAB')


def linetype_patterns(line_codes, patterns):
    """The pattern of each line-symbol code: that of the first row with the
    code that writes its line as one entity (the program's tool gives each
    row's), continuous when no such row has a rhythm."""
    out = {}
    for row, code in enumerate(line_codes):
        if code == 0 or str(code) in out:
            continue
        entity, elements = patterns.get(row, (True, []))
        if entity:
            out[str(code)] = elements
    return out


def ltype_table(p, line_codes, patterns, next_handle):
    names = ['1'] + [str(c) for c in line_codes if c != 0]
    names = unique(names)
    chosen = linetype_patterns(line_codes, patterns)
    table_head(p, 'LTYPE', H_LTYPE_TABLE, 3 + len(names))
    linetype(p, H_LTYPE_BYBLOCK, 'ByBlock', '')
    linetype(p, H_LTYPE_BYLAYER, 'ByLayer', '')
    linetype(p, H_LTYPE_CONTINUOUS, 'Continuous', 'Solid line')
    for name in names:
        linetype(p, next_handle, name, 'Line symbol ' + name, chosen.get(name, []))
        next_handle += 1
    p.pair(0, 'ENDTAB')
    return next_handle


def make_pieces(point_codes, line_codes, geometry, linetypes):
    handle = H_FIRST_FREE

    a01 = Piece()
    header(a01)
    a01.pairs((0, 'SECTION'), (2, 'TABLES'))
    vport_table(a01)
    handle = ltype_table(a01, line_codes, linetypes, handle)
    # The layer table stays open: the program writes its layer records next.
    # Group 70 is only a hint of the record count.
    table_head(a01, 'LAYER', H_LAYER_TABLE, 2)

    a02 = Piece()
    a02.pair(0, 'ENDTAB')
    table_head(a02, 'STYLE', H_STYLE_TABLE, 1)
    record_head(a02, 'STYLE', H_STYLE_STANDARD, H_STYLE_TABLE, 'AcDbTextStyleTableRecord')
    a02.pairs((2, 'Standard'), (70, 0), (40, '0.0'), (41, '1.0'), (50, '0.0'), (71, 0),
              (42, '2.5'), (3, 'txt'), (4, ''))
    a02.pair(0, 'ENDTAB')
    table_head(a02, 'VIEW', H_VIEW_TABLE, 0)
    a02.pair(0, 'ENDTAB')
    table_head(a02, 'UCS', H_UCS_TABLE, 0)
    a02.pair(0, 'ENDTAB')
    table_head(a02, 'APPID', H_APPID_TABLE, 1)
    record_head(a02, 'APPID', H_APPID_ACAD, H_APPID_TABLE, 'AcDbRegAppTableRecord')
    a02.pairs((2, 'ACAD'), (70, 0))
    a02.pair(0, 'ENDTAB')
    table_head(a02, 'DIMSTYLE', H_DIMSTYLE_TABLE, 1, dimstyle=True)
    record_head(a02, 'DIMSTYLE', H_DIMSTYLE_STANDARD, H_DIMSTYLE_TABLE,
                'AcDbDimStyleTableRecord')
    a02.pairs((2, 'Standard'), (70, 0), (340, hx(H_STYLE_STANDARD)))
    a02.pair(0, 'ENDTAB')

    block_names = unique(['0'] + [str(c) for c in point_codes])
    # A block draws the first row that names it.
    row_of = {}
    for row, code in enumerate(point_codes):
        row_of.setdefault(str(code), row)
    symbols = []  # (name, record, begin, end, figures)
    for name in block_names:
        figures = geometry.get(row_of[name], []) if name in row_of else []
        symbols.append((name, handle, handle + 1, handle + 2, figures))
        handle += 3
    table_head(a02, 'BLOCK_RECORD', H_BLOCK_RECORD_TABLE, 2 + len(symbols))
    block_record(a02, MODEL_SPACE_RECORD, '*Model_Space', H_LAYOUT_MODEL)
    block_record(a02, H_PAPER_RECORD, '*Paper_Space', H_LAYOUT1)
    for name, record, _, _, _ in symbols:
        block_record(a02, record, name)
    a02.pair(0, 'ENDTAB')
    a02.pair(0, 'ENDSEC')

    a02.pairs((0, 'SECTION'), (2, 'BLOCKS'))
    block(a02, H_MODEL_BLOCK, H_MODEL_ENDBLK, MODEL_SPACE_RECORD, '*Model_Space', lambda p: None)
    block(a02, H_PAPER_BLOCK, H_PAPER_ENDBLK, H_PAPER_RECORD, '*Paper_Space', lambda p: None)
    entity_handle = [handle]

    def take_handle():
        entity_handle[0] += 1
        return entity_handle[0] - 1

    for name, record, begin, end, figures in symbols:
        block(a02, begin, end, record, name, symbol_block(record, figures, take_handle))
    handle = entity_handle[0]
    a02.pair(0, 'ENDSEC')
    a02.pairs((0, 'SECTION'), (2, 'ENTITIES'))
    hx(handle)

    a03 = Piece()
    a03.pair(0, 'ENDSEC')
    a03.pairs((0, 'SECTION'), (2, 'OBJECTS'))
    dictionary(a03, H_ROOT_DICT, 0, [('ACAD_GROUP', H_GROUP_DICT),
                                      ('ACAD_LAYOUT', H_LAYOUT_DICT),
                                      ('ACAD_MLINESTYLE', H_MLINESTYLE_DICT),
                                      ('ACAD_PLOTSTYLENAME', H_PLOTSTYLE_DICT)])
    dictionary(a03, H_GROUP_DICT, H_ROOT_DICT, [])
    dictionary(a03, H_LAYOUT_DICT, H_ROOT_DICT, [('Model', H_LAYOUT_MODEL),
                                                 ('Layout1', H_LAYOUT1)])
    dictionary(a03, H_MLINESTYLE_DICT, H_ROOT_DICT, [('Standard', H_MLINESTYLE_STANDARD)])
    a03.pairs((0, 'ACDBDICTIONARYWDFLT'), (5, hx(H_PLOTSTYLE_DICT)), (330, hx(H_ROOT_DICT)),
              (100, 'AcDbDictionary'), (281, 1), (3, 'Normal'),
              (350, hx(H_PLOTSTYLE_NORMAL)), (100, 'AcDbDictionaryWithDefault'),
              (340, hx(H_PLOTSTYLE_NORMAL)))
    a03.pairs((0, 'ACDBPLACEHOLDER'), (5, hx(H_PLOTSTYLE_NORMAL)), (330, hx(H_PLOTSTYLE_DICT)))
    a03.pairs((0, 'MLINESTYLE'), (5, hx(H_MLINESTYLE_STANDARD)),
              (102, '{ACAD_REACTORS'), (330, hx(H_MLINESTYLE_DICT)), (102, '}'),
              (330, hx(H_MLINESTYLE_DICT)), (100, 'AcDbMlineStyle'), (2, 'Standard'),
              (70, 0), (3, ''), (62, 256), (51, '90.0'), (52, '90.0'), (71, 2),
              (49, '0.5'), (62, 256), (6, 'BYLAYER'), (49, '-0.5'), (62, 256),
              (6, 'BYLAYER'))
    layout(a03, H_LAYOUT_MODEL, 'Model', 0, MODEL_SPACE_RECORD, 1024)
    layout(a03, H_LAYOUT1, 'Layout1', 1, H_PAPER_RECORD, 0)
    a03.pair(0, 'ENDSEC')
    a03.pair(0, 'EOF')
    # The last piece ends the file with a line break.
    return a01.text(), a02.text(), a03.text() + '\r\n'


def dictionary(p, handle, owner, entries):
    p.pairs((0, 'DICTIONARY'), (5, hx(handle)), (330, hx(owner)), (100, 'AcDbDictionary'),
            (281, 1))
    for name, target in entries:
        p.pairs((3, name), (350, hx(target)))


def layout(p, handle, name, order, record, flags):
    p.pairs((0, 'LAYOUT'), (5, hx(handle)), (102, '{ACAD_REACTORS'),
            (330, hx(H_LAYOUT_DICT)), (102, '}'), (330, hx(H_LAYOUT_DICT)),
            (100, 'AcDbPlotSettings'), (1, ''), (2, 'none_device'), (4, ''), (6, ''),
            (40, '0.0'), (41, '0.0'), (42, '0.0'), (43, '0.0'), (44, '0.0'), (45, '0.0'),
            (46, '0.0'), (47, '0.0'), (48, '0.0'), (49, '0.0'), (140, '0.0'), (141, '0.0'),
            (142, '1.0'), (143, '1.0'), (70, flags), (72, 1), (73, 0), (74, 5), (7, ''),
            (75, 16), (147, '1.0'), (148, '0.0'), (149, '0.0'),
            (100, 'AcDbLayout'), (1, name), (70, 1), (71, order), (10, '0.0'), (20, '0.0'),
            (11, '420.0'), (21, '297.0'), (12, '0.0'), (22, '0.0'), (32, '0.0'),
            (14, '0.0'), (24, '0.0'), (34, '0.0'), (15, '0.0'), (25, '0.0'), (35, '0.0'),
            (146, '0.0'), (13, '0.0'), (23, '0.0'), (33, '0.0'), (16, '1.0'), (26, '0.0'),
            (36, '0.0'), (17, '0.0'), (27, '1.0'), (37, '0.0'), (76, 0), (330, hx(record)))


def main(argv):
    check = '--check' in argv
    data = HERE
    if '--data' in argv:
        data = argv[argv.index('--data') + 1]
    if '--symbols' not in argv:
        print('make_dxf_templates.py: --symbols TOOL (the program\'s qv_symbol_geometry) is needed')
        return 2
    geometry, linetypes = read_symbol_geometry(argv[argv.index('--symbols') + 1])
    point_codes = read_symbol_codes(os.path.join(data, 'b01.lib'))
    line_codes = read_symbol_codes(os.path.join(data, 'b02.lib'))
    pieces = make_pieces(point_codes, line_codes, geometry, linetypes)
    stale = []
    for name, text in zip(('a01.lib', 'a02.lib', 'a03.lib'), pieces):
        path = os.path.join(data, name)
        new = text.encode('ascii')
        if check:
            old = open(path, 'rb').read() if os.path.exists(path) else None
            if old != new:
                stale.append(name)
        else:
            with open(path, 'wb') as f:
                f.write(new)
    if stale:
        print('stale template pieces: ' + ', '.join(stale) + ' (run scripts/make_dxf_templates.py --symbols TOOL)')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
