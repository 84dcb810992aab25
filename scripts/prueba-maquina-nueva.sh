#!/usr/bin/env bash
# Prueba en una máquina nueva: arma un Debian 12 mínimo con debootstrap (solo
# git, make, ca-certificates y sudo, desde el espejo que usa esta máquina), copia
# dentro los archivos que git sigue de esta carpeta, crea un usuario normal con
# sudo y corre con él, como lo haría alguien que acaba de bajar el programa, las
# dos órdenes del README:
#   - make run, con una pantalla Xvfb, hasta que la ventana principal se ve; se
#     cierra entonces con Ctrl+C (SIGINT), que el programa atiende saliendo con 0;
#   - make test.
# Así un paso de instalación que falte en scripts/instalar-dependencias.sh hace
# fallar la prueba, aunque en esta máquina ya esté todo instalado.
#
# Necesita ser root (con sudo se vuelve a lanzar sola). Deja la raíz en
# build/maquina-nueva/raiz mientras corre y la borra al terminar; los montajes
# (/proc, /sys, /dev, /dev/pts, /dev/shm) se desmontan siempre, también si falla
# o se interrumpe.
#
# Variables:
#   KESTROVA_ESPEJO   otro espejo de Debian (lo normal: el que configura apt aquí)
#   KESTROVA_CONSERVAR=1  no borrar la raíz al terminar (para mirar qué pasó)
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=KESTROVA_ESPEJO,KESTROVA_CONSERVAR -- bash "$0" "$@"
fi

fuentes="$(cd "$(dirname "$0")/.." && pwd)"
trabajo="$fuentes/build/maquina-nueva"
raiz="$trabajo/raiz"
USUARIO=contadora
inicio=$SECONDS

fallar() {
  echo "ERROR: $*" >&2
  exit 1
}
paso() { echo "== máquina nueva: $* ($((SECONDS - inicio)) s)"; }

# --- Lo que esta prueba usa fuera de la máquina nueva -------------------------
herramientas=(debootstrap xvfb xauth x11-utils)
faltan=()
for p in "${herramientas[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
  paso "instalando para la prueba: ${faltan[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${faltan[@]}"
fi

# El espejo de Debian que usa apt en esta máquina (de "apt-cache policy").
espejo_de() {
  apt-cache policy 2>/dev/null | awk -v s="$1/main" '$3 == s && $2 ~ /^https?:/ { print $2; exit }'
}
espejo="${KESTROVA_ESPEJO:-$(espejo_de bookworm)}"
[ -n "$espejo" ] || fallar "apt no tiene configurado ningún espejo de Debian 12 (bookworm); indique uno en KESTROVA_ESPEJO"
espejo_seguridad="$(espejo_de bookworm-security)"

# --- Montajes: se desmontan siempre ------------------------------------------
montajes=()
montar() {  # montar DESTINO ARGUMENTOS_DE_MOUNT...
  local destino="$raiz$1"
  shift
  mkdir -p "$destino"
  mount "$@" "$destino"
  montajes+=("$destino")
}
desmontar_todo() {
  local i
  for ((i = ${#montajes[@]} - 1; i >= 0; i--)); do
    umount "${montajes[i]}" 2>/dev/null || umount -l "${montajes[i]}" 2>/dev/null || true
  done
  montajes=()
}
# Los montajes dentro de la raíz, del más profundo al menos.
montajes_dentro() {
  awk -v r="$raiz" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r
}
# Nunca se borra una raíz con algo montado dentro: rm seguiría por /dev de esta máquina.
borrar_raiz() {
  [ -d "$raiz" ] || return 0
  if [ -n "$(montajes_dentro)" ]; then
    echo "ERROR: quedan montajes dentro de $raiz; no se borra" >&2
    return 1
  fi
  rm -rf --one-file-system "$raiz"
}
pid_xvfb=""
pid_make=""
terminar() {
  local estado=$?
  if [ -n "$pid_make" ] && kill -0 "$pid_make" 2>/dev/null; then
    kill -- "-$pid_make" 2>/dev/null || true
    wait "$pid_make" 2>/dev/null || true
  fi
  if [ -n "$pid_xvfb" ]; then
    kill "$pid_xvfb" 2>/dev/null || true
    wait "$pid_xvfb" 2>/dev/null || true
  fi
  desmontar_todo
  if [ "${KESTROVA_CONSERVAR:-0}" != 1 ]; then borrar_raiz || estado=1; fi
  exit "$estado"
}
# Una sola prueba a la vez en esta carpeta (sin el cerrojo no se toca nada: la
# raíz sería de la otra). Lo que dejó montado una anterior que se mató sin poder
# limpiar (kill -9, un corte) se desmonta antes de borrarla.
mkdir -p "$trabajo"
exec 9>"$trabajo/.cerrojo"
flock -n 9 || fallar "ya corre otra prueba de máquina nueva en $trabajo"
trap terminar EXIT
trap 'exit 130' INT TERM HUP

# --- Debian 12 mínimo ---------------------------------------------------------
while read -r resto; do umount -l "$resto" || true; done < <(montajes_dentro)
borrar_raiz || exit 1
paso "debootstrap bookworm desde $espejo"
debootstrap --variant=minbase --include=git,make,ca-certificates,sudo bookworm "$raiz" "$espejo" \
  >"$trabajo/debootstrap.txt" 2>&1 || { tail -n 30 "$trabajo/debootstrap.txt" >&2; fallar "debootstrap falló"; }

{
  echo "deb $espejo bookworm main"
  echo "deb $espejo bookworm-updates main"
  if [ -n "$espejo_seguridad" ]; then echo "deb $espejo_seguridad bookworm-security main"; fi
} >"$raiz/etc/apt/sources.list"
cp /etc/resolv.conf "$raiz/etc/resolv.conf"

montar /proc -t proc proc
montar /sys -t sysfs -o ro sysfs
montar /dev --bind /dev
mount --make-rslave "$raiz/dev"
montar /dev/pts --bind /dev/pts
if mountpoint -q /dev/shm; then montar /dev/shm --bind /dev/shm; fi

chroot "$raiz" useradd --create-home --shell /bin/bash "$USUARIO"
echo "$USUARIO ALL=(ALL) NOPASSWD: ALL" >"$raiz/etc/sudoers.d/$USUARIO"
chmod 0440 "$raiz/etc/sudoers.d/$USUARIO"

# --- El programa, como lo baja alguien: solo lo que git sigue -----------------
casa="$raiz/home/$USUARIO"
mkdir -p "$casa/kestrova"
git -C "$fuentes" ls-files -z --cached | tar -C "$fuentes" --null -T - -cf - | tar -C "$casa/kestrova" -xf -
# La carpeta compartida de documentos reales, si está junto al programa (las
# pruebas que la usan se saltan sin ella).
if [ -d "$fuentes/../shared" ]; then cp -r "$fuentes/../shared" "$casa/shared"; fi
chroot "$raiz" chown -R "$USUARIO:$USUARIO" "/home/$USUARIO"

# Una orden como el usuario, dentro de la máquina nueva, con el entorno limpio de
# una sesión suya (ninguna variable de esta máquina pasa adentro).
como_usuario=(chroot "$raiz" /usr/sbin/runuser -u "$USUARIO" -- env -i HOME="/home/$USUARIO" USER="$USUARIO"
  LOGNAME="$USUARIO" SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin)

# --- make run bajo Xvfb, hasta que la ventana principal se ve -----------------
# Xvfb elige una pantalla libre (-displayfd) y solo deja entrar a quien tenga la
# cookie; el servidor acepta las cookies de su archivo sin mirar el número de
# pantalla, así que la del usuario se anota cuando ya se sabe cuál es.
cookie="$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')"
autorizacion="$trabajo/Xauthority"
: >"$autorizacion"
xauth -q -f "$autorizacion" add :0 . "$cookie"
# Escucha también en el socket abstracto de Linux, que el chroot comparte.
Xvfb -displayfd 3 -auth "$autorizacion" -nolisten tcp -screen 0 1600x1000x24 \
  3>"$trabajo/pantalla" >"$trabajo/xvfb.txt" 2>&1 &
pid_xvfb=$!
until [ -s "$trabajo/pantalla" ]; do
  kill -0 "$pid_xvfb" 2>/dev/null || { cat "$trabajo/xvfb.txt" >&2; fallar "Xvfb no arrancó"; }
  sleep 0.2
done
PANTALLA=":$(head -n 1 "$trabajo/pantalla")"
xauth -q -f "$autorizacion" add "$PANTALLA" . "$cookie"
install -m 0600 -o "$(stat -c %u "$casa")" -g "$(stat -c %g "$casa")" "$autorizacion" "$casa/.Xauthority"

paso "make run (como $USUARIO)"
# En su propia sesión, para poder terminar todo lo que lance si la prueba se corta.
setsid "${como_usuario[@]}" DISPLAY="$PANTALLA" XAUTHORITY="/home/$USUARIO/.Xauthority" \
  bash -c 'cd ~/kestrova && exec make run' </dev/null &
pid_make=$!

# Espera, sin plazo propio (lo da quien corre la prueba), a que una ventana
# "Kestrova" del programa esté a la vista; make run instala y compila antes.
ventana_visible() {
  local id
  for id in $(xwininfo -display "$PANTALLA" -root -children 2>/dev/null | awk '/ "Kestrova": / { print $1 }'); do
    if xwininfo -display "$PANTALLA" -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
export XAUTHORITY="$autorizacion"
ventana=""
while kill -0 "$pid_make" 2>/dev/null; do
  if ventana="$(ventana_visible)"; then break; fi
  sleep 2
done
[ -n "$ventana" ] || { wait "$pid_make" || true; pid_make=""; fallar "make run terminó sin mostrar la ventana principal"; }
pid_programa="$(xprop -display "$PANTALLA" -id "$ventana" _NET_WM_PID | awk '{ print $NF }')"
[[ "$pid_programa" =~ ^[0-9]+$ ]] || fallar "la ventana principal no dice de qué proceso es"
paso "la ventana principal se ve (proceso $pid_programa); se cierra con Ctrl+C"
kill -INT "$pid_programa"
estado_run=0
wait "$pid_make" || estado_run=$?
pid_make=""
[ "$estado_run" -eq 0 ] || fallar "make run terminó con código $estado_run"
kill "$pid_xvfb" 2>/dev/null || true
wait "$pid_xvfb" 2>/dev/null || true
pid_xvfb=""

# --- make test ----------------------------------------------------------------
paso "make test (como $USUARIO)"
# También en su propia sesión: si la prueba se corta, terminar() la detiene entera
# antes de desmontar, en lugar de dejarla corriendo sobre una raíz que se borra.
setsid "${como_usuario[@]}" bash -c 'cd ~/kestrova && exec make test' </dev/null &
pid_make=$!
estado_test=0
wait "$pid_make" || estado_test=$?
pid_make=""
[ "$estado_test" -eq 0 ] || fallar "make test falló en la máquina nueva (código $estado_test)"
paso "listo: make run y make test pasan en un Debian 12 recién armado"
