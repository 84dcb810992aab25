/*
 * Turns the serial number of an .xls cell into date or time text, once its number format has been
 * classed by its letters or by its built-in index. texto_fecha_serial rounds the value to whole
 * seconds, splits it into days and seconds of the day, and hands each part to its own formatter.
 * Dates pass through a count of days from 1970-01-01, and nullopt means the value has no such
 * text.
 */
#include "lectura_excel/fechas_xls.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kestrova::lectura_excel {

namespace {

constexpr double SEGUNDOS_DIA = 86400;
constexpr std::int64_t ULTIMO_SERIAL_1900 = 2958465;  // 9999-12-31

// Días desde 1970-01-01 a la fecha civil del calendario gregoriano (algoritmo de días civiles).
void fecha_de_dias(std::int64_t dias, int& anio, unsigned& mes, unsigned& dia) {
  // Moves the origin to 0000-03-01, so a leap day falls at the end of its year. An input of 20089
  // gives era 5, yoe 24, doy 306 and mp 10, which is 2025-01-01.
  dias += 719468;
  const std::int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const auto doe = static_cast<unsigned>(dias - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  dia = doy - (153 * mp + 2) / 5 + 1;
  mes = mp < 10 ? mp + 3 : mp - 9;
  anio = static_cast<int>(yoe + era * 400 + (mes <= 2 ? 1 : 0));
}

std::string texto_fecha(std::int64_t serial, bool fecha_1904) {
  int anio = 0;
  unsigned mes = 0, dia = 0;
  if (fecha_1904) {
    fecha_de_dias(serial - 24107, anio, mes, dia);  // 1904-01-01 es el día 0
  } else if (serial == 60) {
    anio = 1900, mes = 2, dia = 29;  // el 29 de febrero de 1900 que Excel cuenta como Lotus 1-2-3
  } else {
    fecha_de_dias(serial - (serial < 60 ? 25568 : 25569), anio, mes, dia);  // 1900-01-01 es el 1
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", anio, mes, dia);
  return buf;
}

std::string texto_hora(std::int64_t segundos) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(segundos / 3600),
                static_cast<int>(segundos / 60 % 60), static_cast<int>(segundos % 60));
  return buf;
}

}  // namespace

ClaseFormato clase_formato_propio(std::string_view formato) {
  bool y = false, m = false, d = false, h = false, s = false;
  for (char c : formato) {
    switch (c) {
      case 'y':
      case 'Y': y = true; break;
      case 'm':
      case 'M': m = true; break;
      case 'd':
      case 'D': d = true; break;
      case 'h':
      case 'H': h = true; break;
      case 's':
      case 'S': s = true; break;
      default: break;
    }
  }
  // The order matters: "dd/mm hh:mm" has no y, so it fails here and becomes fecha, which shows no
  // hour.
  if (y && m && d && h) return ClaseFormato::fecha_hora;
  if (m && (d || y)) return ClaseFormato::fecha;
  if (m && (h || s)) return ClaseFormato::hora;
  return ClaseFormato::numero;
}

ClaseFormato clase_formato_interno(unsigned indice) {
  if (indice >= 14 && indice <= 17) return ClaseFormato::fecha;
  if ((indice >= 18 && indice <= 21) || (indice >= 45 && indice <= 47)) return ClaseFormato::hora;
  if (indice == 22) return ClaseFormato::fecha_hora;
  return ClaseFormato::numero;
}

std::optional<std::string> texto_fecha_serial(double valor, ClaseFormato clase, bool fecha_1904) {
  // The upper bound also keeps the multiplication below within the range of llround; NaN and
  // infinities stop here.
  if (clase == ClaseFormato::numero || !std::isfinite(valor) || valor < 0 || valor > ULTIMO_SERIAL_1900 + 1) {
    return std::nullopt;
  }
  // Al segundo más cercano; 23:59:59.6 pasa al día siguiente.
  const auto total = static_cast<std::int64_t>(std::llround(valor * SEGUNDOS_DIA));
  const std::int64_t dias = total / 86400, segundos = total % 86400;
  // A time alone skips the day limits below and drops whole days, so 0.5 and 1.5 both give
  // 12:00:00.
  if (clase == ClaseFormato::hora) return texto_hora(segundos);
  // The 1904 count starts 1462 days later, so its last day is 2957003, the same 9999-12-31.
  if (dias < (fecha_1904 ? 0 : 1) || dias > ULTIMO_SERIAL_1900 - (fecha_1904 ? 1462 : 0)) return std::nullopt;
  if (clase == ClaseFormato::fecha) return texto_fecha(dias, fecha_1904);
  return texto_fecha(dias, fecha_1904) + " " + texto_hora(segundos);
}

}  // namespace kestrova::lectura_excel
