/*
 * Sorts the month's documents for the books by turning each emission date into a UTC instant and
 * comparing keys of instant, series and number. instante_emision reads the text strictly from left
 * to right and gives nothing if any part fails. orden_de_libro sorts positions rather than
 * documents, and filas_libro_en_orden applies those positions to the rows already built, which
 * works only while row i belongs to document i.
 */
#include "reportes/orden_libro.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>

#include "comun/campos.h"
#include "comun/numero_documento.h"
#include "comun/texto.h"

namespace kestrova::reportes {

namespace {

constexpr long long NANOS_POR_SEGUNDO = 1'000'000'000;
constexpr int MINUTOS_GUATEMALA = -6 * 60;

// Lectura de izquierda a derecha de una fecha de emisión.
struct Lector {
  // A view: the text must outlive the reader.
  std::string_view s;
  std::size_t i = 0;

  bool fin() const { return i >= s.size(); }
  bool es(char c) const { return i < s.size() && s[i] == c; }
  bool tomar(char c) {
    if (!es(c)) return false;
    ++i;
    return true;
  }
  // Exactamente `n` dígitos ASCII.
  std::optional<int> digitos(std::size_t n) {
    // The min keeps the unsigned subtraction from wrapping if i were past the end.
    if (s.size() - std::min(i, s.size()) < n) return std::nullopt;
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const char c = s[i + k];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    // Advances only once all n digits are good, so a failed read leaves the position untouched.
    i += n;
    return v;
  }
};

// Días desde 1970-01-01 hasta la fecha del calendario gregoriano.
long long dias_desde_1970(int anio, int mes, int dia) {
  // Counts years from March, which puts the leap day at the end of the year. For 1970-01-01: a =
  // 1969, era = 4, ano_era = 369, dia_ano = 306, dia_era = 135080, and 4 * 146097 + 135080 -
  // 719468 = 0.
  const int a = anio - (mes <= 2 ? 1 : 0);
  const int era = (a >= 0 ? a : a - 399) / 400;
  const int ano_era = a - era * 400;
  const int dia_ano = (153 * (mes + (mes > 2 ? -3 : 9)) + 2) / 5 + dia - 1;
  const int dia_era = ano_era * 365 + ano_era / 4 - ano_era / 100 + dia_ano;
  return static_cast<long long>(era) * 146097 + dia_era - 719468;
}

bool fecha_valida(int anio, int mes, int dia) {
  static constexpr int DIAS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes DIAS. February 29 passes here and is settled by
  // the leap-year rule below.
  if (mes < 1 || mes > 12 || dia < 1 || dia > DIAS[mes - 1]) return false;
  const bool bisiesto = (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0;
  return mes != 2 || dia <= 28 || bisiesto;
}

}  // namespace

std::optional<InstanteEmision> instante_emision(std::string_view fecha_emision) {
  // Kept in a local because Lector only views it.
  const std::string texto = comun::recortar(fecha_emision);
  Lector l{texto};
  const auto anio = l.digitos(4);
  if (!anio || !l.tomar('-')) return std::nullopt;
  const auto mes = l.digitos(2);
  if (!mes || !l.tomar('-')) return std::nullopt;
  const auto dia = l.digitos(2);
  if (!dia || !fecha_valida(*anio, *mes, *dia)) return std::nullopt;
  int hora = 0, minuto = 0, segundo = 0;
  long long nanos = 0;
  int zona = MINUTOS_GUATEMALA;
  if (l.tomar('T')) {
    const auto h = l.digitos(2);
    if (!h || !l.tomar(':')) return std::nullopt;
    const auto m = l.digitos(2);
    if (!m) return std::nullopt;
    // Starts at 0 so seconds may be left out; a colon without two digits after it empties the
    // value and the next line rejects it. Second 60 is accepted and equals second 0 of the next
    // minute.
    std::optional<int> s = 0;
    if (l.tomar(':')) s = l.digitos(2);
    if (!s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
    std::tie(hora, minuto, segundo) = std::tuple(*h, *m, *s);
    if (l.tomar('.') || l.tomar(',')) {
      long long escala = NANOS_POR_SEGUNDO;
      std::size_t cifras = 0;
      // Each digit is worth a tenth of the previous one: ".25" gives 200000000 + 50000000. Digits
      // after the ninth are consumed but add nothing.
      for (; !l.fin() && l.s[l.i] >= '0' && l.s[l.i] <= '9'; ++l.i, ++cifras)
        if (escala > 1) nanos += (l.s[l.i] - '0') * (escala /= 10);
      if (cifras == 0) return std::nullopt;
    }
    if (l.tomar('Z')) {
      zona = 0;
    } else if (l.es('+') || l.es('-')) {
      const int signo = l.s[l.i++] == '-' ? -1 : 1;
      const auto zh = l.digitos(2);
      if (!zh) return std::nullopt;
      // The colon is optional, so "-0600" reads like "-06:00".
      l.tomar(':');
      const auto zm = l.digitos(2);
      if (!zm || *zh > 23 || *zm > 59) return std::nullopt;
      zona = signo * (*zh * 60 + *zm);
    }
  }
  // Leftover text invalidates the whole date.
  if (!l.fin()) return std::nullopt;
  // Subtracting the offset leads to UTC: 10:20:30 at -06:00 has zona = -360, which adds 21600
  // seconds and gives 16:20:30.
  const long long segundos = dias_desde_1970(*anio, *mes, *dia) * 86400 + hora * 3600 + minuto * 60 + segundo -
                             static_cast<long long>(zona) * 60;
  return InstanteEmision{segundos, nanos};
}

std::vector<std::size_t> orden_de_libro(const std::vector<comun::Registro>& datos) {
  namespace campo = comun::campo;
  // Sin fecha legible va después de todas las fechas.
  using Clave = std::tuple<bool, InstanteEmision, std::string, comun::ClaveNumeroDocumento>;
  std::vector<Clave> claves;
  claves.reserve(datos.size());
  for (const comun::Registro& d : datos) {
    const std::optional<InstanteEmision> instante = instante_emision(d.texto(campo::FECHA_EMISION));
    // false sorts before true, so unreadable dates go last; they share the default instant, and
    // series and number decide among them.
    claves.emplace_back(!instante, instante.value_or(InstanteEmision{}), comun::recortar(d.texto(campo::SERIE)),
                        comun::clave_numero_documento(d.texto(campo::NUMERO)));
  }
  std::vector<std::size_t> orden(datos.size());
  std::iota(orden.begin(), orden.end(), std::size_t{0});
  // Keys are computed once beforehand, so comparisons parse nothing; full ties keep the input
  // order.
  std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) { return claves[a] < claves[b]; });
  return orden;
}

std::vector<FilaLibro> filas_libro_en_orden(comun::Operacion clase, const std::vector<comun::Registro>& datos_sel,
                                            const std::vector<comun::Registro>& filas_itemizadas_sel) {
  std::vector<FilaLibro> filas = clase == comun::Operacion::compras
                                     ? _construir_filas_libro_compras(datos_sel, filas_itemizadas_sel)
                                     : _construir_filas_libro_ventas(datos_sel, filas_itemizadas_sel);
  std::vector<FilaLibro> en_orden;
  en_orden.reserve(filas.size());
  // The positions are a permutation, so each row is moved exactly once.
  for (std::size_t i : orden_de_libro(datos_sel)) en_orden.push_back(std::move(filas[i]));
  return en_orden;
}

}  // namespace kestrova::reportes
