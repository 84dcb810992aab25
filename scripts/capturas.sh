#!/usr/bin/env bash
# Capturas de pantalla de Kestrova para la documentación (docs/).
# Arranca las ventanas bajo Xvfb con una configuración de ejemplo (carpeta APPDATA
# temporal, el cliente de ejemplos/ con NIT 1234567K y dos más), lee ejemplos/compras
# con el flujo real y guarda la ventana principal, la de revisión y la de clientes como PNG.
#
#   bash scripts/capturas.sh            (desde la raíz del repositorio)
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
compilacion="${COMPILACION:-$raiz/build/release}"

if ! command -v xvfb-run >/dev/null 2>&1; then
  apt-get install -y xvfb
fi

cmake -S "$raiz" -B "$compilacion" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$compilacion" --target kestrova capturar_ventanas

appdata="$(mktemp -d)"
trap 'rm -rf "$appdata"' EXIT
mkdir -p "$appdata/Kestrova"
# El servicio de tasas apunta a un puerto cerrado de la máquina: la captura no
# espera a la red y el panel muestra la fecha de hoy con "Actualiza".
cat > "$appdata/Kestrova/config.json" <<'JSON'
{
  "clientes_form": [
    {
      "nombre_razon_social": "DISTRIBUIDORA EL QUETZAL, SOCIEDAD ANONIMA",
      "nombre_comercial": "EL QUETZAL",
      "nit": "1234567K",
      "id": "",
      "regimen": "Pequeño Contribuyente"
    },
    {
      "nombre_razon_social": "FERRETERÍA EL ÁGUILA, S.A.",
      "nombre_comercial": "EL ÁGUILA",
      "nit": "9876543",
      "id": "",
      "regimen": "General"
    },
    {
      "nombre_razon_social": "COMERCIAL LOS ALTOS",
      "nombre_comercial": "LOS ALTOS",
      "nit": "576K",
      "id": "2456789010101",
      "regimen": "General"
    }
  ],
  "clientes": [
    "1234567K",
    "9876543",
    "576K"
  ],
  "tipo_cambio_url": "http://127.0.0.1:9/variables/ws/TipoCambio.asmx"
}
JSON

mkdir -p "$raiz/docs"
APPDATA="$appdata" xvfb-run -a -s "-screen 0 1280x800x24" \
  "$compilacion/tests/app/capturar_ventanas" "$raiz/ejemplos/compras" COMPRAS "$raiz/docs"
ls -l "$raiz/docs"/ventana_*.png
