"""Vuelca un libro .xlsx a JSON con openpyxl, un lector independiente del nuestro.

Uso: /usr/bin/python3 volcar_libro.py LIBRO.xlsx
Escribe en la salida estándar: hojas, celdas con valor o estilo (valor, tipo, fuente,
alineación, bordes, formato numérico), rangos combinados y anchos de columna.
"""
import json
import sys

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.utils import get_column_letter


def color(c):
    if c is None or c.type != "rgb":
        return None
    return c.rgb


def lado(b):
    return [b.style, color(b.color)] if b is not None and b.style else None


def celda(c):
    f, a, b = c.font, c.alignment, c.border
    return {
        "v": c.value,
        "t": c.data_type,
        "b": bool(f.b),
        "sz": f.sz,
        "color": color(f.color),
        "h": a.horizontal,
        "va": a.vertical,
        "wrap": bool(a.wrap_text),
        "top": lado(b.top),
        "bottom": lado(b.bottom),
        "left": lado(b.left),
        "right": lado(b.right),
        "fmt": c.number_format,
        "combinada": isinstance(c, MergedCell),
    }


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    ws = wb.worksheets[0]
    celdas = {}
    for fila in ws.iter_rows():
        for c in fila:
            if c.value is None and not c.has_style:
                continue
            celdas[c.coordinate] = celda(c)
    anchos = {}
    for d in ws.column_dimensions.values():
        if d.customWidth:
            for n in range(d.min, d.max + 1):
                anchos[get_column_letter(n)] = d.width
    json.dump({"hojas": wb.sheetnames, "celdas": celdas,
               "combinados": sorted(str(r) for r in ws.merged_cells.ranges),
               "anchos": anchos, "max_fila": ws.max_row}, sys.stdout)


main()
