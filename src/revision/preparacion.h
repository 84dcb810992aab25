#pragma once
// Preparar una exportación: los documentos marcados con sus filas de ítem y, si se
// pide, sus copias en quetzales. Las dos interfaces siguen los mismos pasos en el
// mismo orden: se ordena sobre los importes leídos, se eligen los marcados (al
// abrir la revisión, todos menos los anulados) y se convierte al final, sobre las
// copias que se exportan; los registros de la revisión nunca cambian. Sin ventana
// (kestrova-lote) la lectura no se necesita después: los elegidos se toman de ella
// sin copiarlos, y la exportación cabe en la memoria de la lectura.

#include <optional>

#include "comun/operacion.h"
#include "comun/resultado_lectura.h"
#include "revision/conversion_usd.h"
#include "revision/lista_documentos.h"

namespace kestrova::revision {

// Qué exporta kestrova-lote de una lectura, sin ventana: lo que la revisión deja
// marcado al abrirse, en el orden de una columna si se da.
struct CriterioSeleccion {
  comun::Operacion operacion = comun::Operacion::ventas;
  std::optional<Columna> ordenar;  // ascendente, con el orden estable de la lista
  bool incluir_anuladas = false;  // sin esto, los anulados quedan fuera
};

// Ordena los documentos de `leidos` (si se pide) y toma de ahí los elegidos con sus
// filas de ítem en el orden de lectura, como la selección de la ventana. Al volver,
// los documentos y las filas de `leidos` quedan vacíos; sus errores y su resumen,
// como estaban.
DatosExportar seleccion_de_lectura(comun::ResultadoLectura&& leidos, const CriterioSeleccion& criterio);

}  // namespace kestrova::revision
