#!/usr/bin/env bash
# Arma las semillas de cada objetivo de fuzzing en DESTINO/<objetivo>/ a partir de
# los documentos de ejemplo, los datos de las pruebas, la carpeta compartida (si
# está) y las entradas de regresión de tests/robustez/casos/. Nada de esto se
# guarda en el repositorio: se rehace en cada `make fuzz`.
#   uso: fuzz/semillas.sh DESTINO
set -euo pipefail

RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
DESTINO="$1"
COMPARTIDO="$RAIZ/../shared"
CASOS="$RAIZ/tests/robustez/casos"

rm -rf "$DESTINO"
mkdir -p "$DESTINO"/{fuzz_fel,fuzz_reparacion,fuzz_configuracion,fuzz_libro,fuzz_tipo_cambio}

copiar() {  # copiar OBJETIVO ARCHIVOS...
  local objetivo="$1"; shift
  local a
  for a in "$@"; do
    [ -f "$a" ] && cp "$a" "$DESTINO/$objetivo/$(basename "$(dirname "$a")")-$(basename "$a")"
  done
  return 0
}

escribir() {  # escribir OBJETIVO NOMBRE TEXTO
  printf '%s' "$3" > "$DESTINO/$1/$2"
}

shopt -s nullglob

# Documentos FEL.
copiar fuzz_fel "$RAIZ"/ejemplos/*/*.xml "$COMPARTIDO"/fel-reales/*.xml "$CASOS"/fel/*

# Archivos .zip como los que llegan por correo: documentos, una anulación, un
# repetido, una ruta que sale del archivo, un zip dentro de otro y un nombre con
# controles.
PY=/usr/bin/python3
if [ -x "$PY" ]; then
  "$PY" - "$DESTINO/fuzz_fel" "$RAIZ"/ejemplos/compras/*.xml <<'PYTHON'
import sys, zipfile, io
destino, docs = sys.argv[1], sys.argv[2:]
anulacion = (b'<?xml version="1.0" encoding="UTF-8"?><dte:GTAnulacionDocumento '
             b'xmlns:dte="http://www.sat.gob.gt/dte/fel/0.1.0"><dte:SAT><dte:AnulacionDTE><dte:DatosGenerales '
             b'NumeroDocumentoAAnular="X" NITEmisor="4455667" IDReceptor="1234567K"/></dte:AnulacionDTE>'
             b'</dte:SAT></dte:GTAnulacionDocumento>')
def zip_de(entradas, metodo=zipfile.ZIP_DEFLATED):
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", metodo) as z:
        for nombre, datos in entradas:
            z.writestr(nombre, datos)
    return b.getvalue()
contenidos = [open(d, "rb").read() for d in docs[:3]]
interior = zip_de([("dentro.xml", contenidos[0])])
casos = {
    "zip-documentos.zip": zip_de([("a.xml", contenidos[0]), ("b/c.XML", contenidos[1]), ("leame.txt", b"x")]),
    "zip-guardado.zip": zip_de([("a.xml", contenidos[2]), ("anula.xml", anulacion)], zipfile.ZIP_STORED),
    "zip-repetido.zip": zip_de([("a.xml", contenidos[0]), ("a (1).xml", contenidos[0])]),
    "zip-hostil.zip": zip_de([("../fuera.xml", contenidos[1]), ("/abs.xml", b"<a/>"), ("interior.zip", interior),
                              ("nombre\n\x1b[31m.xml", b"")]),
}
for nombre, datos in casos.items():
    open(destino + "/" + nombre, "wb").write(datos)
PYTHON
fi

# Textos para la reparación: nombres y descripciones dañados como llegan en los documentos.
i=0
while IFS= read -r linea; do
  i=$((i + 1))
  escribir fuzz_reparacion "texto-$i" "$linea"
done <<'TEXTOS'
Compañía Agrícola
ÑANDÚ
COMPAÃ‘IA
NÃºmero
PEÃ X
ADMINISTRACI?N
Operaci?n
NACI?NAL
INSTALACI?NES
JOS? L?PEZ
CAJ?N
SALCAJ?
Per?odo
Gu?as
Transprte
SERVCIO
clasic
INSTALACI?n
ﬁ ＡＢＣ ß Ø
Tasa por Alumbrado Público (Cobro Municipal)
TEXTOS
copiar fuzz_reparacion "$CASOS"/reparacion/*

# Archivos de configuración.
escribir fuzz_configuracion vacio '{}'
escribir fuzz_configuracion clientes '{
  "clientes_form": [
    {
      "nombre_razon_social": "Comercial Ejemplo",
      "nombre_comercial": "Ejemplo",
      "nit": "576-k",
      "id": "12 3",
      "regimen": "General"
    },
    {
      "nit": 576,
      "id": null,
      "regimen": ["x"]
    }
  ],
  "clientes": [
    "576K",
    "1234567-K"
  ],
  "tipo_cambio_url": "http://127.0.0.1:1/x"
}'
escribir fuzz_configuracion antigua '{"clientes": ["576-K", " 1234567k ", 5, null, ""]}'
escribir fuzz_configuracion arreglo '[{"nit": "1"}]'
copiar fuzz_configuracion "$CASOS"/configuracion/*

# Libros de la carga masiva.
copiar fuzz_libro "$RAIZ"/tests/clientes/datos/*.xls "$RAIZ"/tests/lectura_excel/datos/*.xls "$CASOS"/libro/*
PY=/usr/bin/python3
if [ -x "$PY" ] && "$PY" -c 'import openpyxl' 2>/dev/null; then
  "$PY" - "$DESTINO/fuzz_libro/lista.xlsx" <<'PYTHON'
import sys, openpyxl
libro = openpyxl.Workbook()
hoja = libro.active
hoja.append(["Nombre o Razón Social", "Nombre Comercial", "NIT", "ID", "Régimen"])
hoja.append(["Comercial Ejemplo, S.A.", "Ejemplo", "576-K", "", "General"])
hoja.append(["Otra", "Otra", 1234567, "12 3", "Pequeño contribuyente"])
hoja["G2"] = "=1+2"
libro.save(sys.argv[1])
# Las mismas partes sueltas, para el modo de partes del objetivo.
import zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    nombres = set(z.namelist())
    partes = [z.read(n) if n in nombres else b"" for n in
              ("xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml")]
with open(sys.argv[1].replace(".xlsx", ".partes"), "wb") as f:
    f.write(b"\n--parte--\n".join(partes))
PYTHON
fi

# Respuestas del servicio de tipo de cambio.
copiar fuzz_tipo_cambio "$COMPARTIDO"/banguat-respuestas/*.xml "$CASOS"/tipo_cambio/*

for d in "$DESTINO"/*/; do
  echo "semillas: $(basename "$d"): $(find "$d" -type f | wc -l) archivos"
done
