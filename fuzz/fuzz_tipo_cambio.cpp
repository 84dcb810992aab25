// Lectura de las respuestas del servicio de tipo de cambio: el mismo cuerpo como
// respuesta de TipoCambioDia y de TipoCambioRango (la venta de un día y todas las
// de un periodo). Nunca debe fallar: una respuesta inservible da "Actualiza" o
// ninguna tasa, y toda tasa leída es finita y mayor que cero.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comun_fuzz.h"
#include "tipo_cambio/servicio_banguat.h"
#include "tipo_cambio/tipo_cambio.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  using namespace kestrova::tipo_cambio;
  const std::string_view cuerpo(reinterpret_cast<const char*>(datos), tamano);
  const std::string hoy = "Lunes 01 de enero de 2024";
  const TipoCambioDia dia = leer_respuesta_dia(cuerpo, ESPACIO_BANGUAT, hoy);
  exigir(dia.moneda == "USD" && !dia.fecha_mostrable.empty() && !dia.valor_mostrable.empty());
  if (dia.valor_mostrable == TEXTO_SIN_TASA) exigir(dia.fecha_mostrable == hoy);
  if (auto tasa = leer_respuesta_rango(cuerpo, ESPACIO_BANGUAT)) exigir(std::isfinite(*tasa) && *tasa > 0.0);
  for (const auto& [fecha, tasa] : leer_tasas_rango(cuerpo, ESPACIO_BANGUAT))
    exigir(fecha.ok() && std::isfinite(tasa) && tasa > 0.0);
  return 0;
}
