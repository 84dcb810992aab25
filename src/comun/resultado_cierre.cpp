/*
 * Names how a client's close ended, for people and for JSON, and reduces a whole month to one exit
 * code. The two text functions are independent tables over the same states, so a new state needs a
 * case in both.
 */
#include "comun/resultado_cierre.h"

#include <algorithm>

namespace kestrova::comun {

std::string_view texto_estado_cierre(EstadoCierre estado) {
  switch (estado) {
    case EstadoCierre::limpio: return "Cerrado";
    case EstadoCierre::con_avisos: return "Con avisos";
    case EstadoCierre::fallido: return "Falló";
  }
  return "";
}

std::string_view clave_estado_cierre(EstadoCierre estado) {
  switch (estado) {
    case EstadoCierre::limpio: return "limpio";
    case EstadoCierre::con_avisos: return "con_avisos";
    case EstadoCierre::fallido: return "fallido";
  }
  return "";
}

int codigo_salida_cierre(const ResultadoCierre& resultado) {
  const auto hay = [&](EstadoCierre estado) {
    return std::any_of(resultado.clientes.begin(), resultado.clientes.end(),
                       [&](const CierreCliente& c) { return c.estado == estado; });
  };
  // Failure is looked for first, so one failed client among several with warnings gives 1, not 4.
  // With no clients both searches are false and the code is 0.
  if (hay(EstadoCierre::fallido)) return 1;
  if (hay(EstadoCierre::con_avisos)) return 4;
  return 0;
}

}  // namespace kestrova::comun
