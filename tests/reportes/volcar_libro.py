"""Vuelca un libro .xlsx a JSON con openpyxl, un lector independiente del nuestro.

Uso: /usr/bin/python3 volcar_libro.py LIBRO.xlsx [--resultados]
Escribe en la salida estándar: hojas, celdas con valor o estilo (valor, tipo, fuente,
alineación, bordes, formato numérico), rangos combinados, anchos de columna, altos
propios de fila, la celda desde la que la hoja queda fija, cómo se imprime
(orientación y ajuste a páginas; en "impresion", papel, filas repetidas, márgenes,
centrado y filtro) y las celdas que guardan un cero negativo (como valor o como
resultado de una fórmula). Con --resultados, también el resultado guardado de cada
fórmula, por referencia.
"""
import json
import math
import re
import sys
import zipfile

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


def paginas(n):
    # Sin el atributo vale 1, como dice OOXML (libxlsxwriter no escribe lo que vale lo de siempre).
    return 1 if n is None else int(n)


def impresion(ws):
    ps, m = ws.page_setup, ws.page_margins
    return {
        "papel": None if ps.paperSize is None else int(ps.paperSize),
        "filas_repetidas": ws.print_title_rows,
        "margenes": {"izquierdo": m.left, "derecho": m.right, "superior": m.top, "inferior": m.bottom},
        "centrado_horizontal": bool(ws.print_options.horizontalCentered),
        "filtro": ws.auto_filter.ref,
    }


def ceros_negativos(libro):
    """Celdas numéricas (valores y resultados guardados de fórmulas) cuyo número
    escrito es un cero negativo. Se leen del XML de la hoja: openpyxl convierte
    "-0" en el entero 0 y perdería el signo."""
    refs = []
    with zipfile.ZipFile(libro) as z:
        xml = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    for m in re.finditer(r'<c r="([A-Z]+[0-9]+)"([^>]*)>(.*?)</c>', xml, re.S):
        if re.search(r't="(s|str|inlineStr|b|e)"', m.group(2)):
            continue
        v = re.search(r"<v>([^<]*)</v>", m.group(3))
        if not v:
            continue
        try:
            x = float(v.group(1))
        except ValueError:
            continue
        if x == 0 and math.copysign(1.0, x) < 0:
            refs.append(m.group(1))
    return refs


def resultados(libro, celdas):
    """El valor guardado junto a cada fórmula, como lo ve quien abre el libro sin recalcular."""
    ws = openpyxl.load_workbook(libro, data_only=True).worksheets[0]
    return {ref: ws[ref].value for ref, c in celdas.items() if isinstance(c["v"], str) and c["v"].startswith("=")}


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
               "anchos": anchos, "max_fila": ws.max_row,
               "altos": {str(n): d.height for n, d in ws.row_dimensions.items() if d.customHeight},
               "fijas": ws.freeze_panes, "orientacion": ws.page_setup.orientation,
               "ajuste": [bool(ws.sheet_properties.pageSetUpPr and ws.sheet_properties.pageSetUpPr.fitToPage),
                          paginas(ws.page_setup.fitToWidth), paginas(ws.page_setup.fitToHeight)],
               "impresion": impresion(ws), "ceros_negativos": ceros_negativos(sys.argv[1]),
               "resultados": resultados(sys.argv[1], celdas) if "--resultados" in sys.argv[2:] else {}}, sys.stdout)


main()
