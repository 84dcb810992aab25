/*
 * Supplies the month and year choices for a book and checks what the user chose.
 * revisar_eleccion_libro trims the fields and hands the folio to leer_folio, then returns either a
 * complete EleccionLibro or the first AvisoLibro that applies, which texto_aviso_libro turns into
 * text. The folio limit and its message come from reportes.
 */
#include "revision/parametros_libro.h"

#include <chrono>
#include <ctime>
#include <limits>

#include "comun/plataforma.h"
#include "comun/texto.h"
#include "reportes/folio_libro.h"

namespace kestrova::revision {

std::vector<std::string> _lista_meses() {
  return {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
          "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
}

std::vector<std::string> _lista_anios(int anio_actual) {
  std::vector<std::string> anios;
  // For 2025 this runs from "2020" to "2030".
  for (int a = anio_actual - 5; a <= anio_actual + 5; ++a) anios.push_back(std::to_string(a));
  return anios;
}

// tm_year counts from 1900.
std::vector<std::string> _lista_anios() { return _lista_anios(comun::hora_local(std::time(nullptr)).tm_year + 1900); }

std::optional<long long> leer_folio(std::string_view texto) {
  std::string s = comun::recortar(texto);
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // Refuses an empty text or a lone sign, which also makes reading s[0] valid further down.
  if (i == s.size()) return std::nullopt;
  constexpr long long MAXIMO = std::numeric_limits<long long>::max();
  long long n = 0;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') return std::nullopt;
    int d = s[j] - '0';
    // Tested before multiplying, because signed overflow is undefined: after 922337203685477580 a
    // 7 still fits and an 8 gives nothing.
    if (n > (MAXIMO - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  // "-0" es cero: no está por debajo de 0.
  if (s[0] == '-' && n != 0) return std::nullopt;
  // Un folio mayor que el tope se redondearía en el libro de Excel o dejaría sin
  // folio las páginas siguientes del PDF.
  if (!reportes::folio_valido(n)) return std::nullopt;
  return n;
}

std::variant<EleccionLibro, AvisoLibro> revisar_eleccion_libro(bool hay_clientes, std::string_view cliente,
                                                               std::string_view mes, std::string_view anio,
                                                               std::string_view folio) {
  if (!hay_clientes) return AvisoLibro::sin_clientes;
  // The 0 is provisional until the folio has been read. For the month and year, only emptiness is
  // checked here.
  EleccionLibro e{comun::recortar(cliente), comun::recortar(mes), comun::recortar(anio), 0};
  if (e.cliente.empty()) return AvisoLibro::sin_cliente;
  if (e.mes.empty()) return AvisoLibro::sin_mes;
  if (e.anio.empty()) return AvisoLibro::sin_anio;
  // leer_folio also gives nothing for an empty text, so this test must come first for sin_folio to
  // be told apart from folio_invalido.
  if (comun::recortar(folio).empty()) return AvisoLibro::sin_folio;
  const std::optional<long long> folio_leido = leer_folio(folio);
  if (!folio_leido) return AvisoLibro::folio_invalido;
  e.folio_inicial = *folio_leido;
  return e;
}

std::string_view texto_aviso_libro(AvisoLibro aviso) {
  switch (aviso) {
    case AvisoLibro::sin_clientes: return "No hay clientes guardados.";
    case AvisoLibro::sin_cliente: return "Seleccione un cliente.";
    case AvisoLibro::sin_mes: return "Seleccione un mes.";
    case AvisoLibro::sin_anio: return "Seleccione un año.";
    case AvisoLibro::sin_folio: return "Ingrese el folio inicial.";
    case AvisoLibro::folio_invalido: return mensaje_folio_invalido();
  }
  return {};
}

long long folio_maximo() { return reportes::FOLIO_MAXIMO; }

std::string_view mensaje_folio_invalido() { return reportes::MENSAJE_FOLIO_INVALIDO; }

}  // namespace kestrova::revision
