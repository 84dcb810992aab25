#pragma once
// Conversión de los documentos en dólares (y de sus filas de ítem) a quetzales con
// la tasa del Banco de Guatemala de su fecha de emisión, antes de exportar.
//
// Con listas constantes devuelve copias: los registros recibidos (los de la ventana
// de revisión) nunca cambian, así que cada exportación parte de los importes sin
// convertir. Quien ya tiene sus propias copias (la selección que se exporta) las
// entrega y recibe las mismas convertidas en su lugar, sin una segunda copia. Cada
// llamada busca sus tasas de nuevo (una búsqueda por texto de fecha distinto) con
// una sola petición de rango para todas sus fechas (el buscador de tasas de tipo_cambio/),
// después de mirar el historial del servicio si lo tiene; fuera de ese historial no
// recuerda nada. Si una tasa no se obtiene lanza std::runtime_error (TasaNoObtenida
// si no hubo tasa, ver tipo_cambio/fallo_tipo_cambio.h) con el texto para el
// usuario y no devuelve nada a medias: la exportación no escribe nada. Lo mismo si
// un importe convertido no es un número finito o se redondea a cero desde uno que
// no lo era (ImporteNoConvertible, que nombra el documento y el campo).

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "comun/registro.h"
#include "comun/servicio_banguat.h"

namespace kestrova::revision {

using Registros = std::vector<comun::Registro>;

// Un importe que no se puede pasar a quetzales (ver arriba). No es un fallo del
// tipo de cambio: la tasa sí se obtuvo.
struct ImporteNoConvertible : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// (documentos, filas de ítem), en el mismo orden en que llegaron.
using DatosExportar = std::pair<Registros, Registros>;

// Tasa (quetzales por dólar) de un texto de fecha de emisión; lanza si no la hay.
using BuscarTasa = std::function<double(const std::string& fecha_emision)>;

// Copias convertidas con las tasas del servicio indicado: a lo sumo una petición
// de rango (más las de días sueltos que su respuesta no resuelva); ninguna si el
// historial tiene todas las fechas o si no hay documentos en dólares.
DatosExportar convertir_usd_a_gtq(const Registros& datos, const Registros& filas_itemizadas,
                                  const comun::ServicioBanguat& servicio);
DatosExportar convertir_usd_a_gtq(DatosExportar&& seleccion, const comun::ServicioBanguat& servicio);
// Igual, con las tasas de `buscar_tasa` (llamada una vez por texto de fecha distinto).
DatosExportar convertir_con_tasas(const Registros& datos, const Registros& filas_itemizadas,
                                  const BuscarTasa& buscar_tasa);
DatosExportar convertir_con_tasas(DatosExportar&& seleccion, const BuscarTasa& buscar_tasa);

// Los textos de fecha de emisión cuya tasa pide la conversión, en el orden en que
// la pide (con repeticiones): los documentos en dólares y las filas de ítem en
// dólares sin documento en dólares de su misma clave.
std::vector<std::string> fechas_a_buscar(const Registros& datos, const Registros& filas_itemizadas);

// Punto de entrada de toda exportación: con `convertir_usd` falso devuelve las
// listas tal como llegaron, sin buscar tasas; con verdadero, lo mismo que
// convertir_usd_a_gtq contra `servicio`.
DatosExportar _aplicar_conversion_usd_gtq(const Registros& datos_sel, const Registros& filas_itemizadas_sel,
                                          bool convertir_usd, const comun::ServicioBanguat& servicio);
// Igual, sobre la selección que se entrega: sin conversión vuelve tal cual.
DatosExportar _aplicar_conversion_usd_gtq(DatosExportar&& seleccion, bool convertir_usd,
                                          const comun::ServicioBanguat& servicio);

// ¿Está el registro en dólares? ("Moneda" recortada y en mayúsculas es "USD").
bool en_dolares(const comun::Registro& registro);

}  // namespace kestrova::revision
