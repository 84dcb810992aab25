/*
 * Maps text to the operation enum and back; the lenient reader wraps the strict one, turning its
 * empty result into ventas.
 */
#include "comun/operacion.h"

#include "comun/texto.h"

namespace kestrova::comun {

std::optional<Operacion> leer_operacion(std::string_view texto) {
  const std::string normal = mayusculas(recortar(texto));
  if (normal == "VENTAS") return Operacion::ventas;
  if (normal == "COMPRAS") return Operacion::compras;
  return std::nullopt;
}

Operacion operacion_o_ventas(std::string_view texto) { return leer_operacion(texto).value_or(Operacion::ventas); }

// The returned view refers to a string literal, so callers may keep it indefinitely.
std::string_view texto_operacion(Operacion operacion) { return operacion == Operacion::compras ? "COMPRAS" : "VENTAS"; }

}  // namespace kestrova::comun
