#!/usr/bin/env bash
# Compila para Windows, con el compilador cruzado mingw-w64 de Debian, la capa de
# plataforma (src/comun/plataforma_windows.cpp) y los archivos del núcleo sin Qt que
# no necesitan bibliotecas de terceros, y enlaza la prueba pequeña de la capa
# (tests/comun/plataforma_prueba.cpp) como plataforma_prueba.exe. Así la rama de
# Windows no se pudre aunque aquí no haya Windows: esto solo compila y enlaza; no
# corre nada (ni con Wine: no cabe en el tiempo de la integración continua).
#
# La lista es explícita a propósito: si uno de estos archivos empieza a incluir una
# biblioteca de terceros o un encabezado POSIX, la compilación lo dice.
# Uso: scripts/compilar-windows.sh CARPETA_DE_SALIDA
set -euo pipefail
cd "$(dirname "$0")/.."
salida="${1:-build/windows}"
mkdir -p "$salida"

CXX=x86_64-w64-mingw32-g++-posix
OPCIONES=(-std=c++20 -O1 -Wall -Wextra -Werror -Isrc)

# La capa y lo que la prueba necesita para enlazar.
CAPA=(
  src/comun/plataforma_windows.cpp
  src/comun/plataforma_costura.cpp
  src/comun/archivo_atomico.cpp
  src/comun/error_sistema.cpp
)
# El resto del núcleo que compila sin bibliotecas de terceros.
NUCLEO=(
  src/comun/clave_documento.cpp
  src/comun/codificaciones.cpp
  src/comun/consola.cpp
  src/comun/nit.cpp
  src/comun/numeros.cpp
  src/comun/operacion.cpp
  src/comun/registro.cpp
  src/clientes/carga_masiva.cpp
  src/clientes/ediciones_ventana.cpp
  src/lectura_excel/directorio_ole.cpp
  src/lectura_excel/fechas_xls.cpp
  src/lectura_excel/lector_xls.cpp
  src/lectura_excel/tabla_hoja.cpp
  src/reportes/comparacion_tipos.cpp
  src/reportes/filas_libro.cpp
  src/reportes/hoja.cpp
  src/reportes/hoja_resumen.cpp
  src/reportes/libros_excel.cpp
  src/reportes/resumen_clasico.cpp
  src/reportes/resumen_excel.cpp
  src/revision/formatos_vista.cpp
  src/revision/lista_documentos.cpp
  src/revision/orden_documentos.cpp
  src/revision/parametros_libro.cpp
  src/revision/seleccion.cpp
  src/tipo_cambio/fecha_es.cpp
  src/tipo_cambio/redondeo.cpp
)

# Ningún archivo del programa fuera de la capa incluye un encabezado POSIX.
posix="$(grep -rlE '#include <(unistd|fcntl|pwd|grp|dirent|poll|spawn|dlfcn|pthread|signal|termios)\.h>|#include <sys/' src |
  grep -v -e '^src/comun/plataforma_posix.cpp$' -e '^src/comun/plataforma_windows.cpp$' || true)"
if [ -n "$posix" ]; then
  echo "ERROR: encabezados POSIX fuera de src/comun/plataforma_posix.cpp:" >&2
  echo "$posix" >&2
  exit 1
fi

if ! command -v "$CXX" >/dev/null; then
  echo "ERROR: falta $CXX (paquete g++-mingw-w64-x86-64-posix)" >&2
  exit 1
fi

pids=()
for f in "${CAPA[@]}" "${NUCLEO[@]}"; do
  o="$salida/$(echo "$f" | tr '/' '_').o"
  "$CXX" "${OPCIONES[@]}" -c "$f" -o "$o" &
  pids+=($!)
  # Dos a la vez: la integración continua tiene dos núcleos.
  if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
for p in "${pids[@]}"; do wait "$p"; done

capa_o=()
for f in "${CAPA[@]}"; do capa_o+=("$salida/$(echo "$f" | tr '/' '_').o"); done
"$CXX" "${OPCIONES[@]}" tests/comun/plataforma_prueba.cpp "${capa_o[@]}" -static -o "$salida/plataforma_prueba.exe"
echo "Windows: $(( ${#CAPA[@]} + ${#NUCLEO[@]} )) archivos compilados y $salida/plataforma_prueba.exe enlazado (no se corre)."
