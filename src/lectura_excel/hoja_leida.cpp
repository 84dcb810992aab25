/*
 * Holds the text rules for cells: how a number is written out, how a reference such as B3 becomes
 * a zero-based position, and how a stored formula is looked up.
 */
#include "lectura_excel/hoja_leida.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kestrova::lectura_excel {

using std::runtime_error;
using std::string;

std::string texto_celda_numerica(double valor) {
  // 400 characters are enough: the largest double has 309 integer digits, and the tiniest
  // fractions need fewer than 330 characters in fixed notation.
  char buf[400];
  if (!std::isfinite(valor)) return valor != valor ? "nan" : (valor < 0 ? "-inf" : "inf");
  if (valor == std::trunc(valor)) {
    if (valor == 0) return "0";  // también el cero negativo
    auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

PosicionCelda posicion_de_referencia(std::string_view referencia) {
  auto invalida = [&] {
    return runtime_error("El libro está dañado: referencia de celda no válida (" + string(referencia) + ").");
  };
  std::size_t i = 0, columna = 0;
  // Letters act as base-26 digits from 1 to 26: AB gives 1 * 26 + 2 = 28, returned as index 27. A
  // fourth letter is left to the number parse, which rejects it.
  while (i < referencia.size() && i < 3 && referencia[i] >= 'A' && referencia[i] <= 'Z') {
    columna = columna * 26 + static_cast<std::size_t>(referencia[i] - 'A' + 1);
    ++i;
  }
  if (i == 0 || columna > LIMITE_COLUMNAS_HOJA) throw invalida();
  std::size_t fila = 0;
  auto [p, ec] = std::from_chars(referencia.data() + i, referencia.data() + referencia.size(), fila);
  if (ec != std::errc() || p != referencia.data() + referencia.size() || fila == 0 || fila > LIMITE_FILAS_HOJA) {
    throw invalida();
  }
  return PosicionCelda{fila - 1, columna - 1};
}

std::string formula_en(const HojaLeida& hoja, std::size_t fila, std::size_t columna) {
  for (const auto& f : hoja.formulas) {
    if (f.fila == fila && f.columna == columna) return f.texto;
  }
  return {};
}

}  // namespace kestrova::lectura_excel
