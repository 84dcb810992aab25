#!/usr/bin/env bash
# Instala los paquetes de Debian que Kestrova necesita para compilar, probar y ejecutarse.
# Se puede correr cuantas veces se quiera: solo instala lo que falta y solo actualiza
# las listas de apt cuando hay algo que instalar.
set -euo pipefail

PAQUETES=(
  # compilación
  build-essential cmake ninja-build pkg-config
  # interfaz gráfica y pruebas de ventanas
  qt6-base-dev xvfb xauth
  # traducciones de Qt al español (diálogos y botones propios de Qt)
  qt6-translations-l10n
  # núcleo
  libxml2-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev
  libxlsxwriter-dev libzip-dev libhpdf-dev libcli11-dev
  libgsf-1-dev
  # pruebas y mediciones
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  libpoppler-cpp-dev python3 python3-openpyxl
  libssl-dev
  # la medición de kestrova-lote frente a xmllint --noout
  libxml2-utils
  # fuzzing (make fuzz)
  clang-14 libclang-rt-14-dev
  # paquete .deb (make paquete y su prueba): dpkg-shlibdeps y desktop-file-validate
  dpkg-dev desktop-file-utils
  # compilación cruzada para Windows (make windows)
  g++-mingw-w64-x86-64-posix
  # tipografías de las ventanas
  fonts-liberation2 fonts-dejavu-core
)

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltan+=("$p")
  fi
done

if [ ${#faltan[@]} -eq 0 ]; then
  echo "Dependencias: todo instalado."
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

echo "Dependencias: instalando ${faltan[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${faltan[@]}"

# Comprobación final: si algo no quedó instalado, se dice y se falla.
for p in "${faltan[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "ERROR: no se pudo instalar el paquete $p" >&2
    exit 1
  fi
done
echo "Dependencias: listo."
