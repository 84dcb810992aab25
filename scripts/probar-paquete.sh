#!/usr/bin/env bash
# Prueba del paquete .deb: lo arma con CPack desde una carpeta de compilación ya
# compilada, lo desempaca con dpkg -x en una raíz temporal (como quedaría instalado
# en /usr, sin tocar el sistema) y corre lo instalado:
#   - los datos del paquete (nombre, versión, dependencias calculadas de las
#     bibliotecas compartidas) y los archivos en su sitio;
#   - lintian, sin ningún error ni aviso, sobre el paquete y sobre el de símbolos
#     de depuración (kestrova-dbgsym), que trae los de cada programa por su build-id
#     mientras los programas del paquete van sin ellos;
#   - desktop-file-validate sobre la entrada del menú;
#   - kestrova-lote sobre los documentos de ejemplos/ (leer y un resumen .xlsx);
#   - kestrova sin pantalla (offscreen) hasta su ventana principal, con su ícono
#     cargado desde donde quedó instalado.
# Uso: scripts/probar-paquete.sh CARPETA_DE_COMPILACIÓN VERSIÓN
set -euo pipefail

compilacion="$(cd "$1" && pwd)"
version="$2"
fuentes="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/kestrova-paquete-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

fallar() {
  echo "ERROR: $*" >&2
  exit 1
}

cpack --config "$compilacion/CPackConfig.cmake" -G DEB -B "$tmp/cpack" >"$tmp/cpack.txt" 2>&1 ||
  { cat "$tmp/cpack.txt" >&2; fallar "cpack no pudo armar el paquete"; }
deb="$(find "$tmp/cpack" -maxdepth 1 -name 'kestrova_*.deb' -print -quit)"
[ -n "$deb" ] || fallar "cpack no dejó ningún kestrova_*.deb"
simbolos="$(find "$tmp/cpack" -maxdepth 1 -name 'kestrova-dbgsym_*.ddeb' -print -quit)"
[ -n "$simbolos" ] || fallar "cpack no dejó el paquete de símbolos kestrova-dbgsym_*.ddeb"

# lintian: nada que decir (ni errores ni avisos). Como root avisa que no le gusta
# correr así; eso va a la salida de error y no es del paquete.
lintian --fail-on error,warning "$deb" "$simbolos" >"$tmp/lintian.txt" 2>"$tmp/lintian.err" ||
  { cat "$tmp/lintian.txt" "$tmp/lintian.err" >&2; fallar "lintian encontró problemas en el paquete"; }
if grep -qE '^[EW]: ' "$tmp/lintian.txt"; then
  cat "$tmp/lintian.txt" >&2
  fallar "lintian encontró problemas en el paquete"
fi

[ "$(dpkg-deb -f "$deb" Package)" = kestrova ] || fallar "el paquete no se llama kestrova"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fallar "la versión del paquete no es $version"
depende="$(dpkg-deb -f "$deb" Depends)"
for lib in libqt6widgets6 libxlsxwriter libhpdf libxml2 libcurl; do
  grep -q "$lib" <<<"$depende" || fallar "las dependencias no nombran $lib: $depende"
done
# Sin tuberías hacia grep -q: con pipefail, el grep que termina antes de leerlo
# todo hace fallar al que escribe (SIGPIPE) y la comprobación fallaría al azar.
descripcion="$(dpkg-deb -f "$deb" Description)"
[[ "$descripcion" == *"documentos FEL"* ]] || fallar "falta la descripción en castellano"

raiz="$tmp/raiz"
dpkg -x "$deb" "$raiz"
for f in usr/bin/kestrova usr/bin/kestrova-lote usr/share/applications/kestrova.desktop \
  usr/share/icons/hicolor/256x256/apps/kestrova.png usr/share/kestrova/icono_kestrova.ico \
  usr/share/kestrova/icono_kestrova.png; do
  [ -f "$raiz/$f" ] || fallar "el paquete no instala $f"
done
for f in usr/share/man/man1/kestrova.1.gz usr/share/man/man1/kestrova-lote.1.gz \
  usr/share/doc/kestrova/copyright usr/share/doc/kestrova/changelog.gz; do
  [ -f "$raiz/$f" ] || fallar "el paquete no instala $f"
done
# Cada programa va sin símbolos y los suyos están en kestrova-dbgsym, en el archivo
# que nombra su build-id (donde gdb los busca).
dpkg -x "$simbolos" "$tmp/simbolos"
for programa in kestrova kestrova-lote; do
  secciones="$(readelf -S --wide "$raiz/usr/bin/$programa")"
  [[ "$secciones" != *.debug_info* && "$secciones" != *.symtab* ]] || fallar "$programa va con sus símbolos en el paquete"
  id="$(readelf -n "$raiz/usr/bin/$programa" | awk '/Build ID:/ { print $3 }')"
  [ -n "$id" ] || fallar "$programa no tiene build-id"
  depuracion="$tmp/simbolos/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  [ -f "$depuracion" ] || fallar "kestrova-dbgsym no trae los símbolos de $programa"
  [[ "$(readelf -S --wide "$depuracion")" == *.debug_info* ]] || fallar "los símbolos de $programa están vacíos"
done
# Nada de la compilación ni de las pruebas dentro del paquete.
sobrantes="$(find "$raiz" -path '*test*' -o -name '*.a')"
if [ -n "$sobrantes" ]; then fallar "el paquete trae archivos de pruebas: $sobrantes"; fi

desktop-file-validate "$raiz/usr/share/applications/kestrova.desktop" || fallar "la entrada del menú no es válida"

# La carpeta de la aplicación, propia de la prueba; el servicio de tasas apunta a un
# puerto cerrado de esta máquina (nunca a la red).
export APPDATA="$tmp/appdata"
export XDG_RUNTIME_DIR="$tmp"
mkdir -p "$APPDATA/Kestrova"
printf '{"tipo_cambio_url": "http://127.0.0.1:9/"}' >"$APPDATA/Kestrova/config.json"

lote="$raiz/usr/bin/kestrova-lote"
"$lote" leer --carpeta "$fuentes/ejemplos/compras" --operacion COMPRAS --id 1234567K >"$tmp/leer.json" 2>"$tmp/leer.err" ||
  { cat "$tmp/leer.err" >&2; fallar "kestrova-lote leer falló"; }
/usr/bin/python3 - "$tmp/leer.json" <<'PY' || fallar "kestrova-lote leer no dio los documentos de ejemplo"
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
assert len(r["datos"]) >= 5, len(r["datos"])
PY
"$lote" resumen --carpeta "$fuentes/ejemplos/ventas" --operacion VENTAS --id 1234567K --modo clasico \
  --salida "$tmp/resumen.xlsx" >"$tmp/resumen.txt" 2>&1 || { cat "$tmp/resumen.txt" >&2; fallar "kestrova-lote resumen falló"; }
[ -s "$tmp/resumen.xlsx" ] || fallar "kestrova-lote resumen no escribió el libro"

QT_QPA_PLATFORM=offscreen "$raiz/usr/bin/kestrova" --comprobar-instalacion </dev/null >"$tmp/kestrova.txt" 2>"$tmp/kestrova.err" ||
  { cat "$tmp/kestrova.txt" "$tmp/kestrova.err" >&2; fallar "kestrova instalado no llegó a su ventana principal"; }
grep -q '^Ventana principal: ' "$tmp/kestrova.txt" || fallar "kestrova no dijo qué ventana mostró"
grep -qx "Ícono: $raiz/usr/share/kestrova/icono_kestrova.ico" "$tmp/kestrova.txt" ||
  { cat "$tmp/kestrova.txt" >&2; fallar "kestrova no tomó su ícono de donde quedó instalado"; }

echo "Paquete $(basename "$deb"): instalado y probado."
