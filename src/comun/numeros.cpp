#include "comun/numeros.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "comun/plataforma.h"
#include "comun/texto.h"

namespace kestrova::comun {

namespace {

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// Valida la forma aceptada; el texto ya viene recortado.
bool forma_valida(std::string_view s) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t enteros = 0, decimales = 0;
  while (i < n && es_digito(s[i])) ++i, ++enteros;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && es_digito(s[i])) ++i, ++decimales;
  }
  // Either side of the point may be empty but not both: "5." and ".5" pass, "." fails.
  if (enteros == 0 && decimales == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < n && es_digito(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  // Anything left over rejects the text, such as the comma in "1,250".
  return i == n;
}

}  // namespace

std::optional<double> leer_decimal(std::string_view texto) {
  std::string_view s = texto;
  // Owns the trimmed copy that s may view, so it has to live as long as s.
  std::string recortado;
  // Camino rápido: recorte ASCII; si quedan bytes no ASCII en los bordes, recorte Unicode.
  while (!s.empty() && (s.front() == ' ' || (s.front() >= '\t' && s.front() <= '\r'))) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r'))) s.remove_suffix(1);
  if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80)) {
    recortado = recortar(s);
    s = recortado;
  }
  // Passing this check also means s is not empty, which s.front() below relies on.
  if (!forma_valida(s)) return std::nullopt;
  // from_chars es exacto y mucho más rápido que strtod; no acepta el "+" inicial y
  // deja a strtod los desbordes (±inf, o 0 por abajo).
  std::string_view cuerpo = s.front() == '+' ? s.substr(1) : s;
  double valor = 0.0;
  auto [fin, error] = std::from_chars(cuerpo.data(), cuerpo.data() + cuerpo.size(), valor);
  if (error == std::errc() && fin == cuerpo.data() + cuerpo.size()) return valor;
  // The copy supplies the terminating zero that a string_view does not promise.
  std::string buffer(s);
  return decimal_locale_c(buffer.c_str());
}

double _nfloat(std::string_view texto) {
  if (texto.find(',') == std::string_view::npos) return leer_decimal(texto).value_or(0.0);
  std::string sin_comas;
  sin_comas.reserve(texto.size());
  // Commas go wherever they stand: "1,250.00" reads as 1250, but "1,5" reads as 15.
  for (char c : texto)
    if (c != ',') sin_comas.push_back(c);
  return leer_decimal(sin_comas).value_or(0.0);
}

double _safe_num(const Valor* valor) {
  if (valor == nullptr) return 0.0;
  if (const double* d = std::get_if<double>(valor)) return *d;
  const std::string& t = std::get<std::string>(*valor);
  if (t.empty() || t == "-") return 0.0;
  std::string r = recortar(t);
  // A shortcut: leer_decimal rejects both texts, so _nfloat would give 0.0 as well.
  if (r.empty() || r == "-") return 0.0;
  return _nfloat(r);
}

std::string con_separador_miles(std::string_view decimal) {
  std::size_t inicio = (!decimal.empty() && (decimal[0] == '-' || decimal[0] == '+')) ? 1 : 0;
  std::size_t fin = inicio;
  while (fin < decimal.size() && es_digito(decimal[fin])) ++fin;
  std::string out(decimal.substr(0, inicio));
  std::size_t digitos = fin - inicio;
  for (std::size_t k = 0; k < digitos; ++k) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // in 1234567, k = 1 leaves 6 and k = 4 leaves 3, giving 1,234,567.
    if (k > 0 && (digitos - k) % 3 == 0) out.push_back(',');
    out.push_back(decimal[inicio + k]);
  }
  out.append(decimal.substr(fin));
  return out;
}

namespace {

// Centavos (parte entera seguida de dos decimales, solo dígitos) de un número
// escrito en notación científica por to_chars ("1.224125e+03"), redondeado a dos
// decimales con la mitad hacia arriba; el signo no entra.
std::string centavos_de_cientifica(std::string_view cientifica) {
  const std::size_t e = cientifica.find('e');
  std::string digitos;
  for (char c : cientifica.substr(0, e))
    if (es_digito(c)) digitos.push_back(c);
  int exponente = 0;
  std::from_chars(cientifica.data() + e + 1 + (cientifica[e + 1] == '+'), cientifica.data() + cientifica.size(),
                  exponente);
  // Dígitos antes del punto: exponente + 1 (cero o negativo si el número es menor que 1).
  const long antes = static_cast<long>(exponente) + 1;
  std::string entera, fraccion;
  if (antes <= 0) {
    entera = "0";
    fraccion = std::string(static_cast<std::size_t>(-antes), '0') + digitos;
  } else if (static_cast<std::size_t>(antes) >= digitos.size()) {
    entera = digitos + std::string(static_cast<std::size_t>(antes) - digitos.size(), '0');
  } else {
    entera = digitos.substr(0, static_cast<std::size_t>(antes));
    fraccion = digitos.substr(static_cast<std::size_t>(antes));
  }
  fraccion.resize(std::max<std::size_t>(fraccion.size(), 3), '0');
  std::string centavos = entera + fraccion.substr(0, 2);
  if (fraccion[2] >= '5') {
    std::size_t i = centavos.size();
    while (i > 0 && centavos[i - 1] == '9') centavos[--i] = '0';
    if (i == 0) centavos.insert(centavos.begin(), '1');
    else ++centavos[i - 1];
  }
  const std::size_t primero = centavos.find_first_not_of('0');
  return primero == std::string::npos ? std::string("0") : centavos.substr(primero);
}

bool menos_centavos(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

std::string formato_monto(double monto) {
  if (std::isnan(monto)) return "nan";
  if (std::isinf(monto)) return monto < 0 ? "-inf" : "inf";
  // Se redondea, con la mitad hacia arriba, la forma decimal del número y no su
  // valor binario exacto: 1224.125 se ve 1,224.13 y 1.005 (en binario
  // 1.00499999...) se ve 1.01, como en las hojas de cálculo. Esa forma decimal es
  // la más corta que se lee de vuelta igual o la de 16 cifras significativas (la
  // que llegue al medio centavo): así se ven los mismos centavos que en la hoja.
  const double magnitud = std::fabs(monto);
  char buf[64];
  auto corta = std::to_chars(buf, buf + sizeof buf, magnitud, std::chars_format::scientific);
  std::string centavos = centavos_de_cientifica(std::string_view(buf, static_cast<std::size_t>(corta.ptr - buf)));
  auto dieciseis = std::to_chars(buf, buf + sizeof buf, magnitud, std::chars_format::scientific, 15);
  std::string otros = centavos_de_cientifica(std::string_view(buf, static_cast<std::size_t>(dieciseis.ptr - buf)));
  if (menos_centavos(centavos, otros)) centavos = std::move(otros);
  if (centavos.size() < 3) centavos.insert(0, 3 - centavos.size(), '0');
  // Lo que redondea a cero no lleva signo: ni "-0.00" ni un cero negativo.
  std::string texto = monto < 0 && centavos.find_first_not_of('0') != std::string::npos ? "-" : "";
  texto.append(centavos, 0, centavos.size() - 2).append(".").append(centavos, centavos.size() - 2, 2);
  return con_separador_miles(texto);
}

std::string texto_numero_corto(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string repr_python(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Dígitos más cortos en notación científica: d.ddde±X
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  bool negativo = !s.empty() && s[0] == '-';
  if (negativo) s.remove_prefix(1);
  std::size_t pos_e = s.find('e');
  std::string digitos;
  for (char c : s.substr(0, pos_e))
    if (c != '.') digitos.push_back(c);
  int exponente = std::atoi(std::string(s.substr(pos_e + 1)).c_str());
  // Python: notación fija cuando -4 <= exponente < 16.
  std::string out = negativo ? "-" : "";
  if (exponente >= -4 && exponente < 16) {
    // 1250 arrives as 1.25e+03, so digitos is "125" and punto is 4.
    int punto = exponente + 1;  // dígitos antes del punto
    if (punto <= 0) {
      out += "0.";
      // For 0.0001 punto is -3: three zeros, then the digit "1".
      out.append(static_cast<std::size_t>(-punto), '0');
      out += digitos;
    } else if (static_cast<std::size_t>(punto) >= digitos.size()) {
      out += digitos;
      // With "125" and punto 4 one zero is added, giving "1250.0".
      out.append(static_cast<std::size_t>(punto) - digitos.size(), '0');
      out += ".0";
    } else {
      // 12.5 has digits "125" and punto 2, which splits into "12" and "5".
      out += digitos.substr(0, static_cast<std::size_t>(punto));
      out += '.';
      out += digitos.substr(static_cast<std::size_t>(punto));
    }
  } else {
    out += digitos.substr(0, 1);
    if (digitos.size() > 1) {
      out += '.';
      out += digitos.substr(1);
    }
    out += 'e';
    out += exponente < 0 ? '-' : '+';
    int a = exponente < 0 ? -exponente : exponente;
    // Keeps at least two exponent digits; to_string alone would write 5 for "05".
    if (a < 10) out += '0';
    out += std::to_string(a);
  }
  return out;
}

std::string como_texto(const Valor* v) {
  if (v == nullptr) return {};
  // A whole number keeps its ".0": the value 576 becomes "576.0", which does not equal the text
  // "576".
  if (const double* d = std::get_if<double>(v)) return repr_python(*d);
  return std::get<std::string>(*v);
}

}  // namespace kestrova::comun
