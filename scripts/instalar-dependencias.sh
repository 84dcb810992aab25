#!/usr/bin/env bash
# Instala los paquetes de Debian 12 que Kestrova necesita para compilar, probar,
# ejecutarse y armar su paquete (make run, make test, make paquete y las demás
# órdenes del Makefile). Se puede correr cuantas veces se quiera: solo instala lo
# que falta, sin los paquetes "recomendados" (nada de esto los necesita), y solo
# actualiza las listas de apt cuando hay algo que instalar. Funciona como root y,
# con sudo, como un usuario normal. Antes de instalar dice qué instala y para qué.
set -euo pipefail

# Cada grupo: para qué sirve | sus paquetes.
GRUPOS=(
  "compilar|build-essential cmake ninja-build pkg-config"
  "las ventanas (Qt 6), sus pruebas sin pantalla y con Xvfb|qt6-base-dev xvfb xauth"
  "los diálogos y botones de Qt en español|qt6-translations-l10n"
  "las bibliotecas del núcleo|libxml2-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev libxlsxwriter-dev libzip-dev libhpdf-dev libcli11-dev libgsf-1-dev"
  "las pruebas y las mediciones|libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libpoppler-cpp-dev python3 python3-openpyxl libssl-dev"
  "la medición frente a xmllint|libxml2-utils"
  "la revisión de la página del manual|groff-base"
  "el fuzzing (make fuzz)|clang-14 libclang-rt-14-dev"
  "el paquete .deb (make paquete y su prueba)|dpkg-dev file desktop-file-utils lintian"
  "la compilación para Windows (make windows)|g++-mingw-w64-x86-64-posix"
  "las tipografías de las ventanas y del PDF|fonts-liberation2 fonts-dejavu-core"
)

instalado() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

faltan=()
motivos=()
for grupo in "${GRUPOS[@]}"; do
  para="${grupo%%|*}"
  falta_aqui=()
  for p in ${grupo#*|}; do
    instalado "$p" || falta_aqui+=("$p")
  done
  if [ ${#falta_aqui[@]} -gt 0 ]; then
    faltan+=("${falta_aqui[@]}")
    motivos+=("  para $para: ${falta_aqui[*]}")
  fi
done

if [ ${#faltan[@]} -eq 0 ]; then
  echo "Dependencias: todo instalado."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "ERROR: faltan paquetes de Debian (${faltan[*]}) y para instalarlos hace falta ser root o tener sudo." >&2
  exit 1
fi

if [ ${#faltan[@]} -eq 1 ]; then
  echo "Dependencias: se instala 1 paquete de Debian (con sus dependencias):"
else
  echo "Dependencias: se instalan ${#faltan[@]} paquetes de Debian (con sus dependencias):"
fi
printf '%s\n' "${motivos[@]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${faltan[@]}"

# Comprobación final: si algo no quedó instalado, se dice y se falla.
for p in "${faltan[@]}"; do
  if ! instalado "$p"; then
    echo "ERROR: no se pudo instalar el paquete $p" >&2
    exit 1
  fi
done
echo "Dependencias: listo."
