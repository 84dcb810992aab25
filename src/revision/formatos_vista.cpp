/*
 * Turns one record into the six texts of a preview line. Quantities and amounts follow separate
 * rules: a zero quantity shows blank, while a zero amount shows "0".
 */
#include "revision/formatos_vista.h"

#include <charconv>
#include <cmath>

#include "comun/campos.h"
#include "comun/numeros.h"
#include "comun/texto.h"

namespace kestrova::revision {

namespace campo = comun::campo;

namespace {

// Decimal en notación fija, la forma más corta que se lee de vuelta igual.
std::string fijo_corto(double x, int precision = -1) {
  // The largest double takes 309 digits in fixed notation and the tiniest under 330 characters, so
  // 400 leaves room for the sign.
  char buf[400];
  auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, precision);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string _fmt_preview_num(const comun::Valor* valor) {
  if (valor == nullptr) return {};
  std::string texto = comun::como_texto(valor);
  if (comun::recortar(texto).empty()) return {};
  std::string sin_comas;
  for (char c : texto)
    if (c != ',') sin_comas.push_back(c);
  // Commas are dropped from a copy, so text that is not a finite number is returned with its own
  // commas.
  auto numero = comun::leer_decimal(sin_comas);
  if (!numero || !std::isfinite(*numero)) return texto;
  double n = *numero;
  // Whole amounts lose their decimals: "1,200.00" gives "1200". Negative zero is replaced so that
  // no "-0" appears.
  if (n == std::trunc(n)) return fijo_corto(n == 0.0 ? 0.0 : n, 0);
  return comun::formato_monto(n);
}

std::string _fmt_preview_cantidad(const comun::Valor* valor) {
  if (valor == nullptr) return {};
  if (const auto* texto = std::get_if<std::string>(valor)) return comun::recortar(*texto);
  double n = std::get<double>(*valor);
  if (n == 0.0) return {};
  if (!std::isfinite(n)) return comun::como_texto(valor);
  std::string s = fijo_corto(n);
  // Without this test the zeros of a whole number would go too, turning 100 into "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

LineaVistaPrevia linea_vista_previa(const comun::Registro& fila) {
  const comun::Valor* cantidad = fila.buscar(campo::CANTIDAD_PREVIEW);
  // The fallback applies just when the lookup gives null; an empty preview quantity is kept and
  // shows blank.
  if (cantidad == nullptr) cantidad = fila.buscar(campo::CANTIDAD);
  return {_fmt_preview_cantidad(cantidad),
          fila.texto(campo::DESCRIPCION),
          _fmt_preview_num(fila.buscar(campo::PRECIO_UNITARIO)),
          _fmt_preview_num(fila.buscar(campo::DESCUENTOS)),
          _fmt_preview_num(fila.buscar(campo::TOTAL)),
          _fmt_preview_num(fila.buscar(campo::IVA))};
}

}  // namespace kestrova::revision
