/*
 * Turns the outcome of a reconciliation into short texts and yes/no answers. The per-state counts
 * are read through `cuenta`, and both the attention check and the summary walk
 * `ESTADOS_CONCILIACION`, so that array, the enum and `por_estado` must share one order. A
 * document line is put together from the state text, the visible date and whichever total is
 * present.
 */
#include "comun/resultado_conciliacion.h"

#include <algorithm>

#include "comun/numeros.h"

namespace kestrova::comun {

std::string_view texto_estado(EstadoConciliacion estado) {
  switch (estado) {
    case EstadoConciliacion::conciliado: return "Conciliado";
    case EstadoConciliacion::falta_xml: return "Falta el XML";
    case EstadoConciliacion::no_en_lista: return "No está en la lista";
    case EstadoConciliacion::anulado_sat: return "Anulado en la SAT";
    case EstadoConciliacion::diferencias: return "Diferencias";
    case EstadoConciliacion::anulado_sin_xml: return "Anulado en la SAT, sin XML";
  }
  return "";
}

bool pide_atencion(EstadoConciliacion estado) {
  return estado != EstadoConciliacion::conciliado && estado != EstadoConciliacion::anulado_sin_xml;
}

// Positive when the SAT reports more: 1120 there against 1000 in the XML gives 120.
std::optional<double> diferencia(const DocumentoConciliado& d) {
  if (!d.total_xml || !d.total_sat) return std::nullopt;
  return *d.total_sat - *d.total_xml;
}

const CuentaEstado& Conciliacion::cuenta(EstadoConciliacion estado) const {
  // The enumerator's numeric value is the index, so reordering the enum without the array would
  // return another state's count.
  return por_estado[static_cast<std::size_t>(estado)];
}

bool Conciliacion::pide_atencion() const {
  return std::any_of(ESTADOS_CONCILIACION.begin(), ESTADOS_CONCILIACION.end(), [this](EstadoConciliacion e) {
    // The `comun::` prefix is needed because the member of the same name hides the free function
    // here.
    return comun::pide_atencion(e) && cuenta(e).documentos > 0;
  });
}

std::string fecha_visible(std::string_view fecha) {
  // Checks just the length and the two dashes, not the digits. "2025-01-05" is cut at 8, 5 and 0
  // and becomes "05/01/2025".
  if (fecha.size() != 10 || fecha[4] != '-' || fecha[7] != '-') return std::string(fecha);
  return std::string(fecha.substr(8, 2)) + "/" + std::string(fecha.substr(5, 2)) + "/" +
         std::string(fecha.substr(0, 4));
}

std::string linea_documento(const DocumentoConciliado& d) {
  std::string linea(texto_estado(d.estado));
  linea += ": ";
  // Empty parts are skipped along with their separator, so type "FACT", no series and number "123"
  // give "FACT 123" without a double space.
  std::string documento = d.tipo;
  for (const std::string* parte : {&d.serie, &d.numero}) {
    if (parte->empty()) continue;
    if (!documento.empty()) documento += ' ';
    documento += *parte;
  }
  if (!documento.empty()) linea += documento + " ";
  if (!d.fecha.empty()) linea += "del " + fecha_visible(d.fecha) + " ";
  linea += "(autorización " + d.autorizacion + ")";
  if (!d.contraparte.empty()) linea += ", " + d.contraparte;
  // The XML total wins, and the SAT one serves documents without it. The test is for presence, so
  // a total of zero is still shown.
  const std::optional<double> total = d.total_xml ? d.total_xml : d.total_sat;
  if (total) linea += ", Gran Total " + formato_monto(*total) + (d.moneda.empty() ? "" : " " + d.moneda);
  if (!d.detalle.empty()) linea += ": " + d.detalle;
  return linea;
}

std::string texto_cuentas(const Conciliacion& c) {
  std::string texto;
  for (EstadoConciliacion e : ESTADOS_CONCILIACION) {
    const std::size_t n = c.cuenta(e).documentos;
    if (n == 0) continue;
    if (!texto.empty()) texto += ", ";
    texto += std::string(texto_estado(e)) + ": " + std::to_string(n);
  }
  return texto.empty() ? "Ningún documento" : texto;
}

std::string texto_filas_otros(std::size_t filas) {
  if (filas == 0) return "";
  if (filas == 1) return "1 fila de la lista es de otro contribuyente";
  return std::to_string(filas) + " filas de la lista son de otros contribuyentes";
}

}  // namespace kestrova::comun
