#pragma once
// Búsqueda de las tasas de varias fechas de emisión con el procedimiento de ocho
// días (la fecha y los siete anteriores; gana el primero con tasa), pero pidiendo
// al servicio lo menos posible. Cada día se resuelve, en este orden:
//   1. con el historial del servicio (días pasados ya publicados), si lo tiene;
//   2. con la única petición TipoCambioRango de la búsqueda, que cubre desde la
//      fecha más antigua que el historial no tiene, menos siete días, hasta la más
//      reciente (se hace la primera vez que hace falta, y solo entonces);
//   3. con la petición de ese solo día del procedimiento de siempre, para los días
//      que la respuesta del rango no trae o si esa respuesta no se pudo leer.
// Como una tasa publicada no cambia, cada documento recibe la misma tasa que le
// daría el procedimiento día por día.
//
// Si la petición del rango no obtiene respuesta alguna (sin conexión, plazo
// vencido, estado HTTP de error), la búsqueda falla enseguida con el texto de
// siempre para la fecha más antigua, en vez de seguir con decenas de peticiones que
// esperarían cada una su plazo.
//
// El objeto guarda una referencia al servicio: debe vivir menos que él. No es para
// varios hilos.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tipo_cambio/historial_tasas.h"
#include "tipo_cambio/servicio_banguat.h"

namespace kestrova::tipo_cambio {

class BuscadorTasas {
 public:
  // Día por día (sin petición de rango), con el historial del servicio si lo hay:
  // la búsqueda de una sola fecha, con la misma secuencia de peticiones de siempre
  // para los días que el historial no tiene.
  explicit BuscadorTasas(const ServicioBanguat& servicio);
  // Con una petición de rango para `fechas_emision` (los textos de fecha de emisión
  // que se van a pedir; los que no son fechas se pasan por alto aquí y fallan cuando
  // se pide su tasa).
  BuscadorTasas(const ServicioBanguat& servicio, const std::vector<std::string>& fechas_emision);

  // Tasa de una fecha de emisión; lanza como _obtener_tipo_cambio_banguat_fecha
  // (TasaNoObtenida con la clase del fallo si no hay tasa).
  double tasa(std::string_view fecha_emision);

  // Añade al historial del servicio lo que se aprendió de días pasados. Nunca lanza
  // (un historial que no se puede escribir solo se pierde el atajo).
  void guardar_historial() const;

  // Peticiones hechas hasta ahora (rango y días sueltos).
  int peticiones() const { return peticiones_; }

 private:
  void consultar_rango_si_falta();
  std::optional<double> tasa_conocida(Fecha dia) const;
  // Un día cuya tasa está fuera de BANDA_TASAS: se avisa una sola vez por búsqueda.
  void descartar(Fecha dia, double tasa);

  const ServicioBanguat& servicio_;
  TasasPorDia historial_;
  TasasPorDia aprendidas_;  // lo que dio el servicio en esta búsqueda
  std::map<Fecha, FalloTipoCambio> sin_tasa_;  // días ya pedidos sin tasa, y por qué
  std::set<Fecha> avisados_;  // días con una tasa increíble ya avisada
  std::vector<std::string> pendientes_;  // fechas de emisión para el rango
  bool rango_hecho_ = true;
  bool rango_respondio_ = false;
  int peticiones_ = 0;
};

// Las tasas publicadas de cada día de `desde` a `hasta` (desde <= hasta): las que
// el historial del servicio tiene y, para los demás días, una sola petición
// TipoCambioRango del primero al último que faltan (ninguna si no falta ninguno).
// Lo que el servicio da para días pasados se añade al historial. Los días que
// nadie da (futuros, o que el servicio no trae) no están en el resultado; no hay
// búsqueda hacia atrás. Lanza el fallo de la petición si no obtuvo respuesta.
TasasPorDia tasas_del_periodo(const ServicioBanguat& servicio, Fecha desde, Fecha hasta);

}  // namespace kestrova::tipo_cambio
