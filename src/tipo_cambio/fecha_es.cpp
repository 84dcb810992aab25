/*
 * Reads and writes calendar dates without depending on the system locale: names come from fixed
 * tables and digits are handled one by one. leer_fecha() consumes its text from the left with
 * tomar_cifras() and tomar_separador(), each of which shortens the view it receives, so the order
 * of those calls defines the accepted form. The two functions that read the clock differ in whose
 * day they return, and around midnight their results can differ.
 */
#include "tipo_cambio/fecha_es.h"

#include <array>
#include <charconv>
#include <ctime>

#include "comun/plataforma.h"

namespace kestrova::tipo_cambio {

namespace {

// Lunes primero, como el calendario de la oficina.
constexpr std::array<std::string_view, 7> DIAS = {"Lunes",   "Martes", "Miércoles", "Jueves",
                                                  "Viernes", "Sábado", "Domingo"};
constexpr std::array<std::string_view, 12> MESES = {"enero",      "febrero", "marzo",     "abril",
                                                    "mayo",       "junio",   "julio",     "agosto",
                                                    "septiembre", "octubre", "noviembre", "diciembre"};

bool es_cifra(char c) { return c >= '0' && c <= '9'; }

// Lee un número de entre `min` y `max` cifras ASCII al principio de `s` y lo
// consume; nullopt si no hay tantas cifras.
std::optional<int> tomar_cifras(std::string_view& s, std::size_t min, std::size_t max) {
  // Stops at max even if more digits follow: with a limit of 2, "2025" yields 20 and leaves "25",
  // which then fails as a separator. With too few digits, s stays untouched.
  std::size_t n = 0;
  while (n < s.size() && n < max && es_cifra(s[n])) ++n;
  if (n < min) return std::nullopt;
  int valor = 0;
  std::from_chars(s.data(), s.data() + n, valor);
  s.remove_prefix(n);
  return valor;
}

bool tomar_separador(std::string_view& s, char separador) {
  if (s.empty() || s.front() != separador) return false;
  s.remove_prefix(1);
  return true;
}

void anexar_dos_cifras(std::string& destino, unsigned valor) {
  // Keeps only the last two digits: 5 gives "05" and 123 would give "23".
  destino += static_cast<char>('0' + valor / 10 % 10);
  destino += static_cast<char>('0' + valor % 10);
}

}  // namespace

std::string formatear_fecha_es(Fecha fecha_dt) {
  const std::chrono::weekday dia_semana{std::chrono::sys_days{fecha_dt}};
  // iso_encoding() runs from 1 for Monday to 7 for Sunday, hence the minus one: 15/01/2025 is a
  // Wednesday, 3, and takes index 2.
  std::string texto(DIAS[dia_semana.iso_encoding() - 1]);
  texto += ' ';
  anexar_dos_cifras(texto, static_cast<unsigned>(fecha_dt.day()));
  texto += " de ";
  texto += MESES[static_cast<unsigned>(fecha_dt.month()) - 1];
  texto += " de ";
  texto += std::to_string(static_cast<int>(fecha_dt.year()));
  return texto;
}

std::optional<Fecha> leer_fecha(std::string_view texto, FormaFecha forma) {
  std::optional<int> d, m, a;
  if (forma == FormaFecha::anio_mes_dia_guion) {
    a = tomar_cifras(texto, 4, 4);
    if (!a || !tomar_separador(texto, '-')) return std::nullopt;
    m = tomar_cifras(texto, 1, 2);
    if (!m || !tomar_separador(texto, '-')) return std::nullopt;
    d = tomar_cifras(texto, 1, 2);
  } else {
    const char sep = forma == FormaFecha::dia_mes_anio_barra ? '/' : '-';
    d = tomar_cifras(texto, 1, 2);
    if (!d || !tomar_separador(texto, sep)) return std::nullopt;
    m = tomar_cifras(texto, 1, 2);
    if (!m || !tomar_separador(texto, sep)) return std::nullopt;
    a = tomar_cifras(texto, 4, 4);
  }
  if (!d || !texto.empty() || *a < 1) return std::nullopt;
  Fecha fecha{std::chrono::year{*a}, std::chrono::month{static_cast<unsigned>(*m)},
              std::chrono::day{static_cast<unsigned>(*d)}};
  // Fecha accepts impossible combinations until ok() is asked: 29/02/2024 passes, 29/02/2025 does
  // not.
  if (!fecha.ok()) return std::nullopt;
  return fecha;
}

std::string fecha_ddmmaaaa(Fecha fecha) {
  std::string texto;
  anexar_dos_cifras(texto, static_cast<unsigned>(fecha.day()));
  texto += '/';
  anexar_dos_cifras(texto, static_cast<unsigned>(fecha.month()));
  texto += '/';
  const int anio = static_cast<int>(fecha.year());
  // The year goes out in two halves to keep four digits: 2025 as 20 and 25, 987 as 09 and 87.
  anexar_dos_cifras(texto, static_cast<unsigned>(anio / 100));
  anexar_dos_cifras(texto, static_cast<unsigned>(anio % 100));
  return texto;
}

Fecha hoy_local() {
  const std::tm local = comun::hora_local(std::time(nullptr));
  // std::tm counts years from 1900 and months from 0, while chrono expects the real year and
  // months from 1.
  return Fecha{std::chrono::year{local.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
               std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

Fecha hoy_guatemala() {
  // Shifting the UTC instant before cutting it to days gives the local date: at 03:00 UTC on the
  // 15th it is 21:00 on the 14th, and the 14th is returned.
  const auto ahora = std::chrono::system_clock::now() - std::chrono::hours{6};
  return Fecha{std::chrono::floor<std::chrono::days>(ahora)};
}

}  // namespace kestrova::tipo_cambio
