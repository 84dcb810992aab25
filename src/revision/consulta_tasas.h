#pragma once
// Consultas de tasas publicadas por días de calendario, para kestrova-lote
// tipo-cambio: leer un día "DD/MM/AAAA" y pedir las tasas de un periodo con una
// sola petición de rango (tomando del historial del servicio lo que ya tiene y
// añadiéndole lo que aprende). La tasa del día y la de una fecha de emisión están
// en revision/servicio_configurado.h.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/servicio_banguat.h"

namespace kestrova::revision {

using Dia = std::chrono::year_month_day;

// Un día "DD/MM/AAAA" que existe en el calendario, o nada.
std::optional<Dia> leer_dia(std::string_view ddmmaaaa);

// "DD/MM/AAAA".
std::string texto_dia(Dia dia);

struct TasaPublicada {
  Dia dia;
  double venta = 0.0;
};

// Las tasas de los días del periodo que tienen tasa publicada, en orden. Lanza
// std::runtime_error (el motivo) cuando el servicio no respondió.
std::vector<TasaPublicada> tasas_del_periodo(const comun::ServicioBanguat& servicio, Dia desde, Dia hasta);

}  // namespace kestrova::revision
