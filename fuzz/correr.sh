#!/usr/bin/env bash
# Corre cada objetivo de fuzzing un tiempo acotado y, al final, dice por objetivo
# cuántas ejecuciones hizo y a qué ritmo. Las entradas nuevas que encuentra quedan
# en COMPILACION/corpus/<objetivo>/ (crecen de una corrida a otra) y cualquier
# hallazgo (caída, fuga, cuelgue, informe de un sanitizador) en
# COMPILACION/hallazgos/<objetivo>/; entonces termina con un código distinto de 0.
#   uso: fuzz/correr.sh COMPILACION SEGUNDOS [OBJETIVO...]
set -uo pipefail

RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
B="$(cd "$1" && pwd)"
SEGUNDOS="$2"
shift 2
OBJETIVOS=("$@")
[ ${#OBJETIVOS[@]} -eq 0 ] && OBJETIVOS=(fuzz_fel fuzz_reparacion fuzz_configuracion fuzz_libro fuzz_tipo_cambio)

# Cada corrida arma sus propias semillas (dos corridas a la vez no se pisan).
SEMILLAS="$(mktemp -d "$B/semillas.XXXXXX")"
trap 'rm -rf "$SEMILLAS"' EXIT
"$RAIZ/fuzz/semillas.sh" "$SEMILLAS" >/dev/null

# Fugas y errores de los sanitizadores detienen el objetivo con un informe.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

diccionario() {
  case "$1" in
    fuzz_fel|fuzz_tipo_cambio) echo "-dict=$RAIZ/fuzz/xml.dict" ;;
    fuzz_configuracion) echo "-dict=$RAIZ/fuzz/json.dict" ;;
  esac
}

fallos=0
resumen=()
for o in "${OBJETIVOS[@]}"; do
  exe="$B/fuzz/$o"
  [ -x "$exe" ] || { echo "falta el ejecutable $exe (¿se compiló fuzz_todo?)" >&2; exit 2; }
  mkdir -p "$B/corpus/$o" "$B/hallazgos/$o"
  registro="$B/hallazgos/$o.log"
  echo "== $o: $SEGUNDOS s"
  # -timeout: una entrada que tarda más de 10 s es un cuelgue; -rss_limit_mb: más de 2 GB, un exceso de memoria.
  "$exe" "$B/corpus/$o" "$SEMILLAS/$o" $(diccionario "$o") \
    -max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -print_final_stats=1 -artifact_prefix="$B/hallazgos/$o/" >"$registro" 2>&1
  codigo=$?
  ejecuciones=$(sed -n 's/^stat::number_of_executed_units: *//p' "$registro" | tail -1)
  por_segundo=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$registro" | tail -1)
  nuevas=$(sed -n 's/^stat::new_units_added: *//p' "$registro" | tail -1)
  memoria=$(sed -n 's/^stat::peak_rss_mb: *//p' "$registro" | tail -1)
  estado="sin hallazgos"
  if [ "$codigo" -ne 0 ]; then
    estado="HALLAZGO (código $codigo): ver $registro y $B/hallazgos/$o/"
    fallos=$((fallos + 1))
    grep -m3 -E 'ERROR: |SUMMARY: |runtime error' "$registro" | sed 's/^/   /'
  fi
  resumen+=("$(printf '%-20s %12s %10s %8s %8s  %s' "$o" "${ejecuciones:-?}" "${por_segundo:-?}" "${nuevas:-?}" "${memoria:-?}" "$estado")")
done

echo
printf '%-20s %12s %10s %8s %8s  %s\n' "objetivo" "ejecuciones" "ejec/s" "nuevas" "MB" "resultado"
printf '%s\n' "${resumen[@]}"
[ "$fallos" -eq 0 ]
