#include "tipo_cambio/redondeo.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kestrova::tipo_cambio {

namespace {

// Cabe el mayor double en notación fija (309 cifras enteras) con 17 decimales.
using TextoFijo = std::array<char, 400>;

// std::to_chars con precisión escribe el decimal correctamente redondeado del valor
// binario exacto (empates al par). Devuelve el fin de lo escrito, o nullptr.
const char* escribir_fijo(TextoFijo& buf, double x, int decimales) {
  auto [fin, error] = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimales);
  return error == std::errc{} ? fin : nullptr;
}

}  // namespace

std::string texto_fijo(double x, int decimales) {
  TextoFijo buf;
  const char* fin = escribir_fijo(buf, x, decimales);
  return fin ? std::string(buf.data(), static_cast<std::size_t>(fin - buf.data())) : std::string{};
}

// El decimal exacto y luego std::from_chars, que vuelve al double más cercano:
// redondeo decimal sin error de doble redondeo.
double redondear_decimales(double x, int decimales) {
  if (!std::isfinite(x)) return x;
  TextoFijo buf;
  const char* fin = escribir_fijo(buf, x, decimales);
  if (!fin) return x;
  double resultado = x;
  std::from_chars(buf.data(), fin, resultado);
  return resultado;
}

}  // namespace kestrova::tipo_cambio
