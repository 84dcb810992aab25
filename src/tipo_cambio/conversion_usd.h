#pragma once
// Conversión de los documentos en dólares (y de sus filas de ítem) a quetzales con
// la tasa del Banco de Guatemala de su fecha de emisión, antes de exportar.
//
// Devuelve copias: los registros recibidos (los de la ventana de revisión) nunca
// cambian, así que cada exportación parte de los importes sin convertir. Cada
// llamada busca sus tasas de nuevo (una búsqueda por texto de fecha distinto) y no
// recuerda nada después. Si una tasa no se obtiene lanza std::runtime_error con el
// texto para el usuario y no devuelve nada a medias: la exportación no escribe nada.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "comun/registro.h"
#include "tipo_cambio/servicio_banguat.h"

namespace kestrova::tipo_cambio {

using Registros = std::vector<comun::Registro>;
// (documentos, filas de ítem), en el mismo orden en que llegaron.
using DatosExportar = std::pair<Registros, Registros>;

// Tasa (quetzales por dólar) de un texto de fecha de emisión; lanza si no la hay.
using BuscarTasa = std::function<double(const std::string& fecha_emision)>;

// Copias convertidas con las tasas del servicio indicado.
DatosExportar convertir_usd_a_gtq(const Registros& datos, const Registros& filas_itemizadas,
                                  const ServicioBanguat& servicio);
// Igual, con las tasas de `buscar_tasa` (llamada una vez por texto de fecha distinto).
DatosExportar convertir_con_tasas(const Registros& datos, const Registros& filas_itemizadas,
                                  const BuscarTasa& buscar_tasa);

// Punto de entrada de toda exportación: con `convertir_usd` falso devuelve las
// listas tal como llegaron, sin buscar tasas; con verdadero, lo mismo que
// convertir_usd_a_gtq contra `servicio`.
DatosExportar _aplicar_conversion_usd_gtq(const Registros& datos_sel, const Registros& filas_itemizadas_sel,
                                          bool convertir_usd, const ServicioBanguat& servicio);

// ¿Está el registro en dólares? ("Moneda" recortada y en mayúsculas es "USD").
bool en_dolares(const comun::Registro& registro);

}  // namespace kestrova::tipo_cambio
