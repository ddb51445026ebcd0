#!/usr/bin/python3
"""Writes the entities of a DXF file again through ezdxf and prints how long
that took: the reference the drawing's DXF export is measured against.

    /usr/bin/python3 ezdxf_write.py IN.dxf OUT.dxf  ->  "seconds S entities N"

The entities are read first (not timed); then a new document gets the same
layers, linetypes and block names, every entity is added through ezdxf's
layout API with its attributes, and the document is saved.
"""
import sys
import time

import ezdxf

src = ezdxf.readfile(sys.argv[1])
entities = list(src.modelspace())
layers = [l.dxf.name for l in src.layers]
linetypes = [l.dxf.name for l in src.linetypes]
blocks = [b.name for b in src.blocks if not b.name.startswith('*')]

start = time.perf_counter()
doc = ezdxf.new('R2000')
for name in layers:
    if name not in doc.layers:
        doc.layers.add(name)
for name in linetypes:
    if name not in doc.linetypes:
        doc.linetypes.add(name, pattern=[0.0])
for name in blocks:
    if name not in doc.blocks:
        doc.blocks.new(name)
msp = doc.modelspace()
for e in entities:
    t = e.dxftype()
    d = e.dxf
    attribs = {'layer': d.layer, 'color': d.color}
    if d.hasattr('linetype'):
        attribs['linetype'] = d.linetype
    if t == 'INSERT':
        attribs.update(xscale=d.xscale, yscale=d.yscale, zscale=d.zscale, rotation=d.rotation)
        msp.add_blockref(d.name, d.insert, dxfattribs=attribs)
    elif t == 'LWPOLYLINE':
        attribs['const_width'] = d.const_width
        msp.add_lwpolyline(e.get_points('xyseb'), close=e.closed, dxfattribs=attribs)
    elif t == 'CIRCLE':
        msp.add_circle(d.center, d.radius, dxfattribs=attribs)
    elif t == 'ARC':
        msp.add_arc(d.center, d.radius, d.start_angle, d.end_angle, dxfattribs=attribs)
    elif t == 'TEXT':
        attribs.update(height=d.height, rotation=d.rotation, insert=d.insert)
        msp.add_text(d.text, dxfattribs=attribs)
    elif t == 'POINT':
        msp.add_point(d.location, dxfattribs=attribs)
    elif t == 'LINE':
        msp.add_line(d.start, d.end, dxfattribs=attribs)
    elif t == 'SPLINE':
        s = msp.add_spline(dxfattribs=attribs)
        s.dxf.degree = d.degree
        s.control_points = e.control_points
        s.knots = e.knots
        s.fit_points = e.fit_points
    else:
        msp.add_foreign_entity(e)
doc.saveas(sys.argv[2])
print('seconds %.6f entities %d' % (time.perf_counter() - start, len(entities)))
