// Lectura de las respuestas del servicio de tipo de cambio: el mismo cuerpo como
// respuesta de TipoCambioDia y de TipoCambioRango (la venta de un día y todas las
// de un periodo). Nunca debe fallar: una respuesta inservible da "Actualiza" (con
// su clase de fallo) o ninguna tasa, toda tasa leída está dentro de la banda de lo
// creíble y toda tasa descartada fuera de ella.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comun_fuzz.h"
#include "tipo_cambio/banda_tasas.h"
#include "tipo_cambio/servicio_banguat.h"
#include "tipo_cambio/tipo_cambio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano) {
  using namespace kestrova::tipo_cambio;
  const std::string_view cuerpo(reinterpret_cast<const char*>(datos), tamano);
  const std::string hoy = "Lunes 01 de enero de 2024";
  const TipoCambioDia dia = leer_respuesta_dia(cuerpo, ESPACIO_BANGUAT, hoy);
  exigir(dia.moneda == "USD" && !dia.fecha_mostrable.empty() && !dia.valor_mostrable.empty());
  if (dia.valor_mostrable == TEXTO_SIN_TASA) exigir(dia.fecha_mostrable == hoy && dia.fallo != FalloTipoCambio::ninguno);
  else exigir(dia.fallo == FalloTipoCambio::ninguno);
  TasasPorDia inverosimiles;
  for (const auto& [fecha, tasa] : leer_tasas_rango(cuerpo, ESPACIO_BANGUAT, &inverosimiles))
    exigir(fecha.ok() && tasa_verosimil(tasa) && inverosimiles.count(fecha) == 0);
  for (const auto& [fecha, tasa] : inverosimiles) exigir(fecha.ok() && !tasa_verosimil(tasa));
  return 0;
}
