/*
 * Passes calendar-day queries to tipo_cambio and repacks its day and rate pairs as TasaPublicada.
 */
#include "revision/consulta_tasas.h"

#include "tipo_cambio/busqueda_tasas.h"
#include "tipo_cambio/fecha_es.h"

namespace kestrova::revision {

std::optional<Dia> leer_dia(std::string_view ddmmaaaa) {
  // Day first: "03/04/2025" is 3 April, not 4 March.
  return tipo_cambio::leer_fecha(ddmmaaaa, tipo_cambio::FormaFecha::dia_mes_anio_barra);
}

std::string texto_dia(Dia dia) { return tipo_cambio::fecha_ddmmaaaa(dia); }

std::vector<TasaPublicada> tasas_del_periodo(const comun::ServicioBanguat& servicio, Dia desde, Dia hasta) {
  std::vector<TasaPublicada> tasas;
  // If the lookup throws, no partial list reaches the caller.
  for (const auto& [dia, venta] : tipo_cambio::tasas_del_periodo(servicio, desde, hasta)) tasas.push_back({dia, venta});
  return tasas;
}

}  // namespace kestrova::revision
