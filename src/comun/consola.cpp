/*
 * Wraps a C stream in a callable that writes by length, so the view needs no terminator; the
 * stream stays open.
 */
#include "comun/consola.h"

#include <cstdio>

namespace kestrova::comun {

namespace {
SalidaConsola a_flujo(std::FILE* f) {
  return [f](std::string_view linea) {
    std::fwrite(linea.data(), 1, linea.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
  };
}
}  // namespace

SalidaConsola salida_estandar() { return a_flujo(stdout); }
SalidaConsola salida_error() { return a_flujo(stderr); }

}  // namespace kestrova::comun
